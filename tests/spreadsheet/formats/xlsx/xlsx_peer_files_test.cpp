// XLSX files as other programs write them (fixtures in tests/data/xlsx_peers, written by openpyxl
// and LibreOffice): each loads with its values and formulas, saves, and the saved file reads back
// here and in openpyxl (formulas and cached values) or python3-xlrd.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
using formattest::Table;

QByteArray PeerFixture(const QString& AName) { return ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xlsx_peers/") + AName); }

// A fixture opened as the window opens a file: from disk through the load frame, AWarnings the
// one text the load tells of what it could not take (empty for none).
std::unique_ptr<ThxCustomSpreadSheet> OpenPeerFile(const QString& AName, QString& AWarnings)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  AWarnings.clear();
  spreadSheet->OnLoadWarnings = [&AWarnings](ThxCustomSpreadSheet*, const QString& AMessage) { AWarnings += AMessage; };
  hxSpreadSheetLoadFromFile(*spreadSheet, SourceDir() + QStringLiteral("/tests/data/xlsx_peers/") + AName);
  spreadSheet->OnLoadWarnings = nullptr;
  return spreadSheet;
}
}  // namespace

TEST(XLSXPeerFiles, AThemeOrStylesPartThatCannotBeReadGivesTheDefaultsAndAWarning)
{
  // openpyxl's workbook of A1 "name", B1 42 in bold type of the theme's accent1, C1 =B1*2 and D1
  // 2020-05-17 as "yyyy-mm-dd", its theme or styles part taken out, pointed outside the package
  // or cut off: each opens, tells the part, and shows the default theme's colours or the default
  // style (LibreOffice and Gnumeric open them alike).
  const struct {
    const char* File;
    const char* Told;
    bool Styled;  // the styles part was read
  } cases[] = {
    {"openpyxl_theme_missing.xlsx", "The package has no \"xl/theme/theme1.xml\" part; it was not read", true},
    {"openpyxl_theme_outside_package.xlsx", "The \"../../1.txt\" part lies outside the package; it was not read", true},
    {"openpyxl_styles_missing.xlsx", "The package has no \"xl/styles.xml\" part; it was not read", false},
    {"openpyxl_styles_damaged.xlsx", "The \"xl/styles.xml\" part is damaged and was read only in part: ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    QString told;
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
    ASSERT_NO_THROW(spreadSheet = OpenPeerFile(QString::fromLatin1(c.File), told));
    EXPECT_TRUE(told.startsWith(QStringLiteral("The file was opened, but not all of it could be loaded:\n- ") + QString::fromUtf8(c.Told)))
      << told.toStdString();
    // The part is told once; the cells that name a style of a styles part not read say no more.
    EXPECT_EQ(told.count(u'\n'), 1) << told.toStdString();
    ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
    EXPECT_EQ(sheet->GetCell(0, 0)->DisplayText(), QStringLiteral("name"));
    EXPECT_EQ(sheet->GetCell(0, 2)->DisplayText(), QStringLiteral("84"));
    ThxSpreadSheetFontHandle* font = sheet->GetCell(0, 1)->StyleHandle()->Font();
    EXPECT_EQ(font->Style().Contains(fsBold), c.Styled);
    EXPECT_EQ(font->Color(), c.Styled ? hxRGB(0x4F, 0x81, 0xBD) : spreadSheet->CellStyles().Fonts().DefaultFont()->Color());
    EXPECT_EQ(sheet->GetCell(0, 3)->DisplayText(), c.Styled ? QStringLiteral("2020-05-17") : QStringLiteral("43968"));

    // Saved, openpyxl opens the workbook with its values and the bold accent1 type.
    const std::optional<QString> openpyxl = RunPythonOnFile(
        QStringLiteral("openpyxl"),
        QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                       "print(repr([ws.cell(1, c).value for c in range(1, 5)]), ws['B1'].font.b, ws['B1'].font.color.rgb[2:].upper() if ws['B1'].font.color else None)\n"),
        xlsxwritetest::Save(*spreadSheet), QStringLiteral("xlsx"));
    if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
    EXPECT_EQ(*openpyxl, c.Styled ? QStringLiteral("['name', 42, '=B1*2', datetime.datetime(2020, 5, 17, 0, 0)] True 4F81BD\n")
                                  : QStringLiteral("['name', 42, '=B1*2', 43968] False None\n"));
  }
}

TEST(XLSXPeerFiles, NumbersBeyondADoubleAreNumErrorsAndTold)
{
  // openpyxl's sheet "Numbers" with A1:A3 rewritten to 1e999, 1.8e308 and -1E400 (LibreOffice
  // opens it), A4 4 and B1 =A4*2.
  QString told;
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
  ASSERT_NO_THROW(spreadSheet = OpenPeerFile(QStringLiteral("openpyxl_numbers_beyond_range.xlsx"), told));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  for (int row = 0; row < 3; ++row) {
    ASSERT_EQ(sheet->GetCell(row, 0)->DataType(), cdtError) << row;
    EXPECT_EQ(sheet->GetCell(row, 0)->AsError(), ecNUM) << row;
  }
  EXPECT_EQ(sheet->GetCell(3, 0)->AsFloat(), 4);
  EXPECT_EQ(sheet->GetCell(0, 1)->AsFloat(), 8);
  EXPECT_EQ(told, QStringLiteral("The file was opened, but not all of it could be loaded:\n"
                                 "- The number in 'Numbers'!A1 is too large (1e999); the cell shows #NUM!\n"
                                 "  The number in 'Numbers'!A2 is too large (1.8e308); the cell shows #NUM!\n"
                                 "  The number in 'Numbers'!A3 is too large (-1E400); the cell shows #NUM!"));

  // Saved, the cells are the error, which openpyxl reads.
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                     "print(repr([ws.cell(r, 1).value for r in range(1, 5)] + [ws['B1'].value]))\n"),
      xlsxwritetest::Save(*spreadSheet), QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("['#NUM!', '#NUM!', '#NUM!', 4, '=A4*2']\n"));
}

TEST(XLSXPeerFiles, IsoDatesOfA1904WorkbookAreSerialsOfThatSystem)
{
  // openpyxl's workbook of the 1904 date system with ISO dates (t="d"): 2020-05-17, 1904-01-02
  // 06:00, the time 10:30 of no day and 1903-12-31, as LibreOffice shows them.
  QString told;
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = OpenPeerFile(QStringLiteral("openpyxl_iso_dates_1904.xlsx"), told);
  EXPECT_EQ(told, QString());
  ASSERT_EQ(spreadSheet->OptionsView().ActualDateTimeSystem(), dts1904);
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  const struct {
    double Serial;
    const char* Shown;
  } cells[] = {{42506, "2020-05-17 0:00:00"}, {1.25, "1904-01-02 6:00:00"}, {0.4375, "10:30:00"}, {-1, nullptr}};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_DOUBLE_EQ(sheet->GetCell(row, 0)->AsFloat(), cells[row].Serial);
    if (cells[row].Shown) EXPECT_EQ(sheet->GetCell(row, 0)->DisplayText(), QString::fromLatin1(cells[row].Shown));
  }

  // Saved, openpyxl reads the same dates and time.
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("wb = openpyxl.load_workbook(sys.argv[1])\n"
                     "print(wb.epoch.year, repr([wb.active.cell(r, 1).value for r in range(1, 5)]))\n"),
      xlsxwritetest::Save(*spreadSheet), QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("1904 [datetime.datetime(2020, 5, 17, 0, 0), datetime.datetime(1904, 1, 2, 6, 0), "
                                      "datetime.time(10, 30), datetime.datetime(1903, 12, 31, 0, 0)]\n"));
}

TEST(XLSXPeerFiles, OpenpyxlTextsAndItsEmptyWorkbookProtection)
{
  // openpyxl writes an empty workbookProtection into every file, and texts with line ends and tabs.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_texts.xlsx")));
  EXPECT_FALSE(spreadSheet->OptionsProtection().Protected());
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  const QString texts[] = {QStringLiteral("_x0041\nend"), QStringLiteral("tab\there"), QStringLiteral("line1\r\nline2")};
  for (int row = 0; row < 3; ++row) EXPECT_EQ(sheet->GetCell(row, 0)->AsString(), texts[row]);

  // Saved as XLSX the texts keep their line ends and tabs as characters, which openpyxl reads back.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  EXPECT_TRUE(xlsxwritetest::Part(package, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("<t xml:space=\"preserve\">_x0041\nend</t>")));
  EXPECT_EQ(xlsxtest::Load(package)->ActiveSheetAsTable()->GetCell(0, 0)->AsString(), texts[0]);
  const std::optional<QString> openpyxl = RunPythonOnFile(QStringLiteral("openpyxl"),
                                                          QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                                         "print(repr([ws.cell(r, 1).value for r in range(1, 5)]))\n"),
                                                          package, QStringLiteral("xlsx"));
  // Saved as XLS the workbook is not encrypted: xlrd opens it.
  hxMemoryStream xls;
  hxSpreadSheetSaveToStream(*spreadSheet, xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"),
                                                      QStringLiteral("s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                                     "print(repr(s.col_values(0)))\n"),
                                                      xls.Data(), QStringLiteral("xls"));
  if (!openpyxl || !xlrd) HX_SKIP_MISSING("no openpyxl or xlrd");
  EXPECT_EQ(*openpyxl, QStringLiteral("['_x0041\\nend', 'tab\\there', 'line1\\r\\nline2', 42]\n"));
  EXPECT_EQ(*xlrd, QStringLiteral("['_x0041\\nend', 'tab\\there', 'line1\\r\\nline2', 42.0]\n"));
}

TEST(XLSXPeerFiles, FunctionsWithoutProcedureKeepTheResultsTheFileStored)
{
  // LibreOffice computed IRR, GCD and DEC2BIN, which the engine knows but cannot compute; B4 reads
  // B1 and B5 is an ordinary formula.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("libreoffice_uncomputed_functions.xlsx")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  ASSERT_TRUE(sheet->GetCell(0, 1)->IsFormula());
  EXPECT_EQ(sheet->GetCell(0, 1)->AsFormula()->AsText(), QStringLiteral("=IRR(A1:A4)"));
  EXPECT_NEAR(sheet->GetCell(0, 1)->AsFloat(), 0.0889633946933447, 1e-15);
  EXPECT_EQ(sheet->GetCell(1, 1)->AsFloat(), 6);
  EXPECT_EQ(sheet->GetCell(2, 1)->AsString(), QStringLiteral("101"));
  EXPECT_NEAR(sheet->GetCell(3, 1)->AsFloat(), 8.89633946933447, 1e-13);
  EXPECT_EQ(sheet->GetCell(4, 1)->AsFloat(), 20);

  // Saved, the stored results go with the formulas; openpyxl reads both.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("for flag in (False, True):\n"
                     "    ws = openpyxl.load_workbook(sys.argv[1], data_only=flag).active\n"
                     "    print(repr([round(v, 12) if isinstance(v, float) else v for v in (ws.cell(r, 2).value for r in range(1, 6))]))\n"),
      package, QStringLiteral("xlsx"));
  // So do the XLS file and xlrd.
  hxMemoryStream xls;
  hxSpreadSheetSaveToStream(*spreadSheet, xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"),
                                                      QStringLiteral("print(repr([round(v, 12) if isinstance(v, float) else v for v in xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).col_values(1)]))\n"),
                                                      xls.Data(), QStringLiteral("xls"));

  // A change of what IRR reads calculates it again (to #NAME?), and what reads it follows; GCD
  // keeps its result.
  sheet->GetCell(0, 0)->SetAsFloat(-200);
  EXPECT_EQ(sheet->GetCell(0, 1)->AsFormula()->ActualErrorCode(), ecName);
  EXPECT_EQ(sheet->GetCell(3, 1)->AsFormula()->ActualErrorCode(), ecName);
  EXPECT_EQ(sheet->GetCell(1, 1)->AsFloat(), 6);
  EXPECT_EQ(sheet->GetCell(4, 1)->AsFloat(), -80);

  // A file without stored results (openpyxl's) calculates them: #NAME?.
  std::unique_ptr<ThxCustomSpreadSheet> uncached = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_uncomputed_functions.xlsx")));
  EXPECT_EQ(Table(*uncached, 0)->GetCell(0, 1)->AsFormula()->ActualErrorCode(), ecName);

  if (!openpyxl || !xlrd) HX_SKIP_MISSING("no openpyxl or xlrd");
  EXPECT_EQ(*openpyxl, QStringLiteral("['=IRR(A1:A4)', '=GCD(12,18)', '=DEC2BIN(5)', '=B1*100', '=SUM(A1:A4)']\n"
                                      "[0.088963394693, 6, '101', 8.896339469334, 20]\n"));
  EXPECT_EQ(*xlrd, QStringLiteral("[0.088963394693, 6.0, '101', 8.896339469334, 20.0]\n"));
}

namespace {
// B1:B3, C1, D1:E1 and F1 of the uncomputed arrays fixture as the cells show them.
QString UncomputedArraysText(ThxCustomSpreadSheet& ASpreadSheet)
{
  ThxSpreadSheetTableView* sheet = Table(ASpreadSheet, 0);
  QStringList texts;
  for (const auto& [row, column] : {std::pair(0, 1), {1, 1}, {2, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}) {
    ThxSpreadSheetCell* cell = sheet->GetCell(row, column);
    texts << (cell ? cell->DisplayText() : QStringLiteral("(none)"));
  }
  return texts.join(u' ');
}
}  // namespace

TEST(XLSXPeerFiles, ArrayFormulasOfFunctionsWithoutProcedureKeepTheResultsTheFileStored)
{
  // LibreOffice computed {=DEC2BIN(A1:A3)} in B1:B3, {=GCD(A1:A3)} in C1 and
  // {=BIN2DEC({"11","101"})} in D1:E1; F1 (=B2&"!") reads an element of the first.
  const QString expected = QStringLiteral("101 110 111 1 3 5 110!");
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("libreoffice_uncomputed_arrays.xlsx")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  ASSERT_TRUE(sheet->GetCell(0, 1)->IsFormula());
  EXPECT_TRUE(sheet->GetCell(0, 1)->AsFormula()->IsArrayFormula());
  EXPECT_EQ(sheet->GetCell(0, 1)->AsFormula()->ArrayFormulaArea(), TRect(1, 0, 1, 2));
  EXPECT_EQ(UncomputedArraysText(*spreadSheet), expected);

  // XLSX, XLS and the native format keep them with the formulas.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  EXPECT_EQ(UncomputedArraysText(*xlsxtest::Load(package)), expected);
  hxMemoryStream xls;
  hxSpreadSheetSaveToStream(*spreadSheet, xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  {
    auto back = ThxCustomSpreadSheet::Create();
    xls.SetPosition(0);
    back->LoadFromStream(xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
    EXPECT_EQ(UncomputedArraysText(*back), expected);
  }
  {
    hxMemoryStream native;
    spreadSheet->SaveToStream(native);
    auto back = ThxCustomSpreadSheet::Create();
    native.SetPosition(0);
    back->LoadFromStream(native);
    EXPECT_EQ(UncomputedArraysText(*back), expected);
  }

  // A change of what DEC2BIN reads calculates it again, to #NAME? in every cell of its area and in
  // what reads it; the others keep their results.
  sheet->GetCell(1, 0)->SetAsFloat(9);
  EXPECT_EQ(UncomputedArraysText(*spreadSheet), QStringLiteral("#NAME? #NAME? #NAME? #NAME? 3 5 #NAME?"));

  // A later version's function the engine does not know (UNIQUE), in a one-cell dynamic array of
  // the desktop application's: its stored 0 until A1 changes.
  if (const QString corpus = CorpusDir(); !corpus.isEmpty()) {
    std::unique_ptr<ThxCustomSpreadSheet> dynamic = xlsxtest::Load(ReadFileBytes(corpus + QStringLiteral("/xlsx-excel/dynamic_array02.xlsx")));
    ThxSpreadSheetCell* unique = Table(*dynamic, 0)->GetCell(0, 1);
    ASSERT_TRUE(unique && unique->IsFormula());
    EXPECT_TRUE(unique->AsFormula()->IsArrayFormula());
    EXPECT_EQ(unique->DisplayText(), QStringLiteral("0"));
    EXPECT_EQ(xlsxwritetest::Part(xlsxwritetest::Save(*dynamic), QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral("<v>0</v></c></row>")), true);
    Table(*dynamic, 0)->GetCell(0, 0)->SetAsFloat(5);
    EXPECT_EQ(unique->DisplayText(), QStringLiteral("#NAME?"));
  }

  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("for flag in (False, True):\n"
                     "    ws = openpyxl.load_workbook(sys.argv[1], data_only=flag).active\n"
                     "    print(repr([ws[name].value for name in ('B1', 'B2', 'B3', 'C1', 'D1', 'E1', 'F1')]))\n"),
      package, QStringLiteral("xlsx"));
  const std::optional<QString> xlrd = RunPythonOnFile(
      QStringLiteral("xlrd"),
      QStringLiteral("s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                     "print(repr([s.cell_value(r, c) for r, c in ((0, 1), (1, 1), (2, 1), (0, 2), (0, 3), (0, 4), (0, 5))]))\n"),
      xls.Data(), QStringLiteral("xls"));
  if (!openpyxl || !xlrd) HX_SKIP_MISSING("no openpyxl or xlrd");
  EXPECT_EQ(*openpyxl, QStringLiteral("['=DEC2BIN(A1:A3)', '110', '111', '=GCD(A1:A3)', '=BIN2DEC({\"11\",\"101\"})', 5, '=B2&\"!\"']\n"
                                      "['101', '110', '111', 1, 3, 5, '110!']\n"));
  EXPECT_EQ(*xlrd, QStringLiteral("['101', '110', '111', 1.0, 3.0, 5.0, '110!']\n"));
}

namespace {
// The formulas and values of the Totals sheet's column A.
// The formulas of column A of ASheet, rows 1 to ARows, each with its value.
QString FormulasText(ThxCustomSpreadSheet& ASpreadSheet, const QString& ASheet, int ARows)
{
  ThxSpreadSheetTableView* totals = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet.GetSheetByName(ASheet));
  if (!totals) return QStringLiteral("no ") + ASheet;
  QStringList lines;
  for (int row = 0; row < ARows; ++row) {
    ThxSpreadSheetCell* cell = totals->GetCell(row, 0);
    if (!cell || !cell->IsFormula()) {
      lines << QStringLiteral("not a formula");
      continue;
    }
    lines << cell->AsFormula()->AsText() + u' ' + QString::number(cell->AsFloat());
  }
  return lines.join(u'\n');
}

QString TotalsText(ThxCustomSpreadSheet& ASpreadSheet) { return FormulasText(ASpreadSheet, QStringLiteral("Totals"), 6); }
}  // namespace

TEST(XLSXPeerFiles, FormulasOverSeveralSheetsReadEverySheetBetween)
{
  // Sheet1..Sheet4 hold 1..4 in A1 and 10*n + row*column in B2:C5; Totals sums over ranges of them.
  const QString expected = QStringLiteral("=SUM(Sheet1:Sheet3!A1) 6\n"
                                          "=SUM(Sheet2:Sheet4!B2:C5) 930\n"
                                          "=COUNT(Sheet1:Sheet4!A1) 4\n"
                                          "=AVERAGE(Sheet1:Sheet3!A1) 2\n"
                                          "=MAX(Sheet2:Sheet4!B2:C5) 55\n"
                                          "=MIN(Sheet1:Sheet4!A1:A1) 1");
  // openpyxl's file has no results; LibreOffice's has them (and writes A1 as A1:A1).
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_three_dimensional.xlsx")));
  EXPECT_EQ(TotalsText(*spreadSheet), expected);
  std::unique_ptr<ThxCustomSpreadSheet> fromLibreOffice = xlsxtest::Load(PeerFixture(QStringLiteral("libreoffice_three_dimensional.xlsx")));
  EXPECT_EQ(TotalsText(*fromLibreOffice), QString(expected).replace(QStringLiteral("!A1)"), QStringLiteral("!A1:A1)")));

  // XLSX, XLS and the native format keep them.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  EXPECT_EQ(TotalsText(*xlsxtest::Load(package)), expected);
  hxMemoryStream xls;
  hxSpreadSheetSaveToStream(*spreadSheet, xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  {
    auto back = ThxCustomSpreadSheet::Create();
    xls.SetPosition(0);
    back->LoadFromStream(xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
    EXPECT_EQ(TotalsText(*back), expected);
  }
  {
    hxMemoryStream native;
    spreadSheet->SaveToStream(native);
    auto back = ThxCustomSpreadSheet::Create();
    native.SetPosition(0);
    back->LoadFromStream(native);
    EXPECT_EQ(TotalsText(*back), expected);
  }

  // The range follows the sheets: a sheet inserted inside it counts, a renamed end is shown by
  // its new name, a sheet moved out no longer counts, a deleted inner sheet neither.
  ThxSpreadSheetCustomView* inserted = spreadSheet->InsertSheet(1, QStringLiteral("Inner"));
  static_cast<ThxSpreadSheetTableView*>(inserted)->CreateCell(0, 0)->SetAsFloat(100);
  ThxSpreadSheetTableView* totals = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->GetSheetByName(QStringLiteral("Totals")));
  EXPECT_EQ(totals->GetCell(0, 0)->AsFloat(), 106);
  spreadSheet->GetSheetByName(QStringLiteral("Sheet3"))->SetCaption(QStringLiteral("Last one"));
  EXPECT_EQ(totals->GetCell(0, 0)->AsFormula()->AsText(), QStringLiteral("=SUM('Sheet1:Last one'!A1)"));
  spreadSheet->DeleteSheet(inserted);
  EXPECT_EQ(totals->GetCell(0, 0)->AsFloat(), 6);
  spreadSheet->GetSheetByName(QStringLiteral("Sheet2"))->SetIndex(spreadSheet->SheetCount() - 1);
  EXPECT_EQ(totals->GetCell(0, 0)->AsFloat(), 4);

  // Typed, with quoted names and the corners on two sheets as other programs write them.
  totals->CreateCell(7, 0)->SetText(QStringLiteral("=SUM('Sheet1:Last one'!A1)*2"));
  EXPECT_EQ(totals->GetCell(7, 0)->AsFloat(), 8);
  totals->CreateCell(8, 0)->SetText(QStringLiteral("=SUM(Sheet1!A1:'Last one'!A1)"));
  EXPECT_EQ(totals->GetCell(8, 0)->AsFormula()->AsText(), QStringLiteral("=SUM('Sheet1:Last one'!A1:A1)"));
  EXPECT_EQ(totals->GetCell(8, 0)->AsFloat(), 4);

  // Peers read the saved files: openpyxl the formulas and (from LibreOffice's results) the values,
  // xlrd the values.
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1])['Totals']\n"
                     "print(repr([ws.cell(r, 1).value for r in range(1, 7)]))\n"),
      xlsxwritetest::Save(*fromLibreOffice), QStringLiteral("xlsx"));
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"),
                                                      QStringLiteral("print(repr(xlrd.open_workbook(sys.argv[1]).sheet_by_name('Totals').col_values(0)))\n"),
                                                      xls.Data(), QStringLiteral("xls"));
  if (!openpyxl || !xlrd) HX_SKIP_MISSING("no openpyxl or xlrd");
  EXPECT_EQ(*openpyxl, QStringLiteral("['=SUM(Sheet1:Sheet3!A1:A1)', '=SUM(Sheet2:Sheet4!B2:C5)', '=COUNT(Sheet1:Sheet4!A1:A1)', "
                                      "'=AVERAGE(Sheet1:Sheet3!A1:A1)', '=MAX(Sheet2:Sheet4!B2:C5)', '=MIN(Sheet1:Sheet4!A1:A1)']\n"));
  EXPECT_EQ(*xlrd, QStringLiteral("[6.0, 930.0, 4.0, 2.0, 55.0, 1.0]\n"));
}

TEST(XLSXPeerFiles, SheetsNamedLikeColumnsOrCellsInFormulas)
{
  // Jan..Dec hold 1..12 in A1, Sum and Tax 100 and 7, A, B and C 1..3; the sheet A1 holds 5 in
  // B2 and R1C1 holds 9 in A1. openpyxl wrote the formulas of Summary as Excel writes them (the
  // names of ranges of sheets unquoted); LibreOffice wrote its copy with their results and every
  // name unquoted.
  const QString expected = QStringLiteral("=SUM(Jan:Dec!A1) 78\n"
                                          "=SUM(Sum:Tax!A1) 107\n"
                                          "=SUM('A:C'!A1) 6\n"
                                          "=Jan!A1+Dec!A1 13\n"
                                          "='A1'!B2 5\n"
                                          "='R1C1'!A1 9\n"
                                          "=AVERAGE(Jan:Mar!A1) 2");
  const QString summary = QStringLiteral("Summary");
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_month_sheets.xlsx")));
  EXPECT_EQ(FormulasText(*spreadSheet, summary, 7), expected);
  std::unique_ptr<ThxCustomSpreadSheet> fromLibreOffice = xlsxtest::Load(PeerFixture(QStringLiteral("libreoffice_month_sheets.xlsx")));
  EXPECT_EQ(FormulasText(*fromLibreOffice, summary, 7), QString(expected).replace(QStringLiteral("!A1)"), QStringLiteral("!A1:A1)")));

  // Typed (in either case), and written back so that they read again here and in openpyxl.
  auto* sheet = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->GetSheetByName(summary));
  sheet->CreateCell(7, 0)->SetText(QStringLiteral("=sum(jan:dec!A1)-SUM(Sum:Tax!A1)+SUM(a:c!A1)"));
  EXPECT_EQ(sheet->GetCell(7, 0)->AsFormula()->AsText(), QStringLiteral("=SUM(Jan:Dec!A1)-SUM(Sum:Tax!A1)+SUM('A:C'!A1)"));
  EXPECT_EQ(sheet->GetCell(7, 0)->AsFloat(), -23);
  sheet->CreateCell(8, 0)->SetText(QStringLiteral("=A1!B2+SUM(B:B)"));
  EXPECT_EQ(sheet->GetCell(8, 0)->AsFormula()->AsText(), QStringLiteral("='A1'!B2+SUM(B:B)"));
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  std::unique_ptr<ThxCustomSpreadSheet> back = xlsxtest::Load(package);
  EXPECT_EQ(FormulasText(*back, summary, 7), expected);
  EXPECT_EQ(FormulasText(*back, summary, 9).section(u'\n', 7),
            QStringLiteral("=SUM(Jan:Dec!A1)-SUM(Sum:Tax!A1)+SUM('A:C'!A1) -23\n='A1'!B2+SUM(B:B) 5"));
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("for flag in (False, True):\n"
                     "    ws = openpyxl.load_workbook(sys.argv[1], data_only=flag)['Summary']\n"
                     "    print(repr([ws.cell(r, 1).value for r in range(1, 10)]))\n"),
      package, QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("['=SUM(Jan:Dec!A1)', '=SUM(Sum:Tax!A1)', \"=SUM('A:C'!A1)\", '=Jan!A1+Dec!A1', \"='A1'!B2\", "
                                      "\"='R1C1'!A1\", '=AVERAGE(Jan:Mar!A1)', \"=SUM(Jan:Dec!A1)-SUM(Sum:Tax!A1)+SUM('A:C'!A1)\", "
                                      "\"='A1'!B2+SUM(B:B)\"]\n"
                                      "[78, 107, 6, 13, 5, 9, 2, -23, 5]\n"));
}

TEST(XLSXPeerFiles, SheetNamesWithApostrophesAtTheirEndsKeepThem)
{
  // openpyxl writes the sheets "Data'", "Data", "'Notes" and "It's" (made by
  // make_openpyxl_quoted_sheet_names.py) and Summary's formulas reading each A1 (5 to 8) twice.
  const QString expected = QStringLiteral("='Data'''!A1*2 10\n"
                                          "=Data!A1*2 12\n"
                                          "='''Notes'!A1*2 14\n"
                                          "='It''s'!A1*2 16");
  const QString summary = QStringLiteral("Summary");
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_quoted_sheet_names.xlsx")));
  QStringList captions;
  for (int i = 0; i < spreadSheet->SheetCount(); ++i) captions << spreadSheet->Sheet(i)->Caption();
  EXPECT_EQ(captions.join(u'|'), QStringLiteral("Summary|Data'|Data|'Notes|It's"));
  EXPECT_EQ(FormulasText(*spreadSheet, summary, 4), expected);

  // Saved, they read back here and in openpyxl.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  EXPECT_EQ(FormulasText(*xlsxtest::Load(package), summary, 4), expected);
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("book = openpyxl.load_workbook(sys.argv[1], data_only=True)\n"
                     "print(book.sheetnames, [book['Summary'].cell(r, 1).value for r in range(1, 5)])\n"),
      package, QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("['Summary', \"Data'\", 'Data', \"'Notes\", \"It's\"] [10, 12, 14, 16]\n"));
}

TEST(XLSXPeerFiles, FormulasOverSeveralSheetsFollowDeletedSheetsAndShiftsAsLibreOfficeDoes)
{
  // What LibreOffice 7.4 shows in the Totals sheet after the same change of the same file: a
  // deleted first or last sheet shrinks the range to the sheets that remain; rows and columns
  // inserted or deleted on one sheet of the range, whichever it is, leave it where it is unless
  // they are inserted inside its area (it grows) or delete cells of it (it shrinks, or is #REF!);
  // moved cells leave it. (COUNT counts nothing in a reference that is #REF!, where LibreOffice
  // gives #REF!.)
  const auto sheet = [](ThxCustomSpreadSheet& ASpreadSheet, const char* AName) {
    return dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet.GetSheetByName(QString::fromLatin1(AName)));
  };
  const struct {
    const char* Change;
    std::function<void(ThxCustomSpreadSheet&)> Apply;
    const char* Expected;  // the six formulas of column A with their values
  } cases[] = {
      {"delete Sheet1", [&](ThxCustomSpreadSheet& S) { S.DeleteSheet(sheet(S, "Sheet1")); },
       "=SUM(Sheet2:Sheet3!A1) 5|=SUM(Sheet2:Sheet4!B2:C5) 930|=COUNT(Sheet2:Sheet4!A1) 3|=AVERAGE(Sheet2:Sheet3!A1) 2.5|"
       "=MAX(Sheet2:Sheet4!B2:C5) 55|=MIN(Sheet2:Sheet4!A1:A1) 2"},
      {"delete Sheet4", [&](ThxCustomSpreadSheet& S) { S.DeleteSheet(sheet(S, "Sheet4")); },
       "=SUM(Sheet1:Sheet3!A1) 6|=SUM(Sheet2:Sheet3!B2:C5) 540|=COUNT(Sheet1:Sheet3!A1) 3|=AVERAGE(Sheet1:Sheet3!A1) 2|"
       "=MAX(Sheet2:Sheet3!B2:C5) 45|=MIN(Sheet1:Sheet3!A1:A1) 1"},
      {"delete Sheet1, Sheet2 and Sheet3",
       [&](ThxCustomSpreadSheet& S) {
         for (const char* name : {"Sheet1", "Sheet2", "Sheet3"}) S.DeleteSheet(sheet(S, name));
       },
       "=SUM(#REF!A1) #REF!|=SUM(Sheet4:Sheet4!B2:C5) 390|=COUNT(Sheet4:Sheet4!A1) 1|=AVERAGE(#REF!A1) #REF!|"
       "=MAX(Sheet4:Sheet4!B2:C5) 55|=MIN(Sheet4:Sheet4!A1:A1) 4"},
      {"insert row 3 on Sheet3", [&](ThxCustomSpreadSheet& S) { sheet(S, "Sheet3")->InsertRows(2, 1); },
       "=SUM(Sheet1:Sheet3!A1) 6|=SUM(Sheet2:Sheet4!B2:C6) 930|=COUNT(Sheet1:Sheet4!A1) 4|=AVERAGE(Sheet1:Sheet3!A1) 2|"
       "=MAX(Sheet2:Sheet4!B2:C6) 55|=MIN(Sheet1:Sheet4!A1:A1) 1"},
      {"insert row 1 on Sheet2", [&](ThxCustomSpreadSheet& S) { sheet(S, "Sheet2")->InsertRows(0, 1); },
       "=SUM(Sheet1:Sheet3!A1) 4|=SUM(Sheet2:Sheet4!B2:C5) 865|=COUNT(Sheet1:Sheet4!A1) 3|=AVERAGE(Sheet1:Sheet3!A1) 2|"
       "=MAX(Sheet2:Sheet4!B2:C5) 55|=MIN(Sheet1:Sheet4!A1:A1) 1"},
      {"insert column A on Sheet1", [&](ThxCustomSpreadSheet& S) { sheet(S, "Sheet1")->InsertColumns(0, 1); },
       "=SUM(Sheet1:Sheet3!A1) 5|=SUM(Sheet2:Sheet4!B2:C5) 930|=COUNT(Sheet1:Sheet4!A1) 3|=AVERAGE(Sheet1:Sheet3!A1) 2.5|"
       "=MAX(Sheet2:Sheet4!B2:C5) 55|=MIN(Sheet1:Sheet4!A1:A1) 2"},
      {"delete row 1 on Sheet3", [&](ThxCustomSpreadSheet& S) { sheet(S, "Sheet3")->DeleteRows(0, 1); },
       "=SUM(Sheet1:Sheet3!#REF!) #REF!|=SUM(Sheet2:Sheet4!B2:C5) 860|=COUNT(Sheet1:Sheet4!#REF!) 0|"
       "=AVERAGE(Sheet1:Sheet3!#REF!) #REF!|=MAX(Sheet2:Sheet4!B2:C5) 55|=MIN(Sheet1:Sheet4!#REF!) #REF!"},
      {"delete rows 4 and 5 on Sheet2", [&](ThxCustomSpreadSheet& S) { sheet(S, "Sheet2")->DeleteRows(3, 2); },
       "=SUM(Sheet1:Sheet3!A1) 6|=SUM(Sheet2:Sheet4!B2:C3) 435|=COUNT(Sheet1:Sheet4!A1) 4|=AVERAGE(Sheet1:Sheet3!A1) 2|"
       "=MAX(Sheet2:Sheet4!B2:C3) 49|=MIN(Sheet1:Sheet4!A1:A1) 1"},
      {"delete column B on Sheet4", [&](ThxCustomSpreadSheet& S) { sheet(S, "Sheet4")->DeleteColumns(1, 1); },
       "=SUM(Sheet1:Sheet3!A1) 6|=SUM(Sheet2:Sheet4!B2:B5) 458|=COUNT(Sheet1:Sheet4!A1) 4|=AVERAGE(Sheet1:Sheet3!A1) 2|"
       "=MAX(Sheet2:Sheet4!B2:B5) 55|=MIN(Sheet1:Sheet4!A1:A1) 1"},
      {"move B2:C5 of Sheet2 to E2", [&](ThxCustomSpreadSheet& S) { sheet(S, "Sheet2")->MoveCells(TRect(1, 1, 2, 4), TPoint(4, 1)); },
       "=SUM(Sheet1:Sheet3!A1) 6|=SUM(Sheet2:Sheet4!B2:C5) 700|=COUNT(Sheet1:Sheet4!A1) 4|=AVERAGE(Sheet1:Sheet3!A1) 2|"
       "=MAX(Sheet2:Sheet4!B2:C5) 55|=MIN(Sheet1:Sheet4!A1:A1) 1"},
  };
  const QByteArray file = PeerFixture(QStringLiteral("openpyxl_three_dimensional.xlsx"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Change);
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(file);
    c.Apply(*spreadSheet);
    ThxSpreadSheetTableView* totals = sheet(*spreadSheet, "Totals");
    ASSERT_NE(totals, nullptr);
    QStringList lines;
    for (int row = 0; row < 6; ++row) {
      ThxSpreadSheetCell* cell = totals->GetCell(row, 0);
      lines << (cell && cell->IsFormula() ? cell->AsFormula()->AsText() + u' ' + cell->DisplayText() : QStringLiteral("not a formula"));
    }
    EXPECT_EQ(lines.join(u'|'), QString::fromUtf8(c.Expected));
  }
}

namespace {
// Runs LibreOffice on AFiles (in ADir) with a profile of its own that calculates every formula of
// the XLSX files it opens again (XLS files it calculates anyway), and converts every sheet of each
// to a CSV file of raw values in ADir/csv; the message of a failure, or an empty text.
QString ConvertWithLibreOffice(const QTemporaryDir& ADir, const QStringList& AFiles)
{
  QDir(ADir.path()).mkpath(QStringLiteral("profile/user"));
  QFile settings(ADir.filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
  if (!settings.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the profile");
  settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                 "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\">"
                 "<value>0</value></prop></item>\n"
                 "</oor:items>\n");
  settings.close();
  QProcess soffice;
  // Comma, double quote, UTF-8, raw values rather than as shown, every sheet (-1).
  QStringList arguments{QStringLiteral("-env:UserInstallation=file://") + ADir.filePath(QStringLiteral("profile")),
                        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                        QStringLiteral("--outdir"), ADir.filePath(QStringLiteral("csv"))};
  for (const QString& file : AFiles) arguments << ADir.filePath(file);
  soffice.start(QStringLiteral("/usr/bin/soffice"), arguments);
  if (!soffice.waitForFinished(300000)) return QStringLiteral("LibreOffice did not finish");
  if (soffice.exitCode() != 0) return QString::fromUtf8(soffice.readAllStandardError());
  return {};
}

// The fields of a CSV file, row by row (quoted fields may hold commas; no field here holds a
// line end).
std::vector<QStringList> ReadCsv(const QString& APath)
{
  std::vector<QStringList> rows;
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly)) return rows;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const QChar c = line[i];
      if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
        field += u'"';
        ++i;
      } else if (c == u'"') {
        quoted = !quoted;
      } else if (c == u',' && !quoted) {
        fields << field;
        field.clear();
      } else if (c != u'\r') {
        field += c;
      }
    }
    fields << field;
    rows.push_back(fields);
  }
  return rows;
}

// The cells of ASheet whose values the CSV file of LibreOffice shows otherwise, as "A1: ours / theirs".
QStringList DifferencesFromCsv(ThxSpreadSheetTableView& ASheet, const std::vector<QStringList>& ARows)
{
  QStringList differences;
  ASheet.ForEachCell([&](ThxSpreadSheetCell* ACell) {
    const int row = ACell->RowIndex(), column = ACell->ColumnIndex();
    const QString theirs = size_t(row) < ARows.size() ? ARows[size_t(row)].value(column) : QString();
    const QString shown = ACell->DisplayText();
    const Variant value = ACell->IsFormula() ? ACell->AsFormula()->Formula().Value() : ACell->AsVariant();
    bool same = shown == theirs;
    // (LibreOffice shows the result of IRR as a percentage.)
    bool number = false;
    double their = QString(theirs).remove(u'%').toDouble(&number);
    if (theirs.endsWith(u'%')) their /= 100;
    if (!same && value.IsNumeric() && number) same = std::abs(value.ToDouble() - their) <= 1e-9 * std::max(1.0, std::abs(their));
    if (!same) differences << hxSpreadSheetCellReference(row, column) + QStringLiteral(": ") + shown + QStringLiteral(" / ") + theirs;
    return true;
  });
  return differences;
}
}  // namespace

TEST(XLSXPeerFiles, LibreOfficeCalculatesTheFormulasWeSaveToTheSameValues)
{
  if (!QFile::exists(QStringLiteral("/usr/bin/soffice"))) GTEST_SKIP() << "no LibreOffice";
  // Ranges of sheets (calculated here from openpyxl's formulas), and results of functions the
  // engine cannot compute, kept from LibreOffice's files, alone and in array formulas.
  const QStringList fixtures{QStringLiteral("openpyxl_three_dimensional"), QStringLiteral("libreoffice_uncomputed_functions"),
                             QStringLiteral("libreoffice_uncomputed_arrays")};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::vector<std::unique_ptr<ThxCustomSpreadSheet>> books;
  QStringList files;
  for (const QString& name : fixtures) {
    books.push_back(xlsxtest::Load(PeerFixture(name + QStringLiteral(".xlsx"))));
    QFile xlsx(dir.filePath(name + QStringLiteral(".xlsx")));
    ASSERT_TRUE(xlsx.open(QIODevice::WriteOnly));
    xlsx.write(xlsxwritetest::Save(*books.back()));
    xlsx.close();
    hxMemoryStream xls;
    hxSpreadSheetSaveToStream(*books.back(), xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
    QFile xlsFile(dir.filePath(name + QStringLiteral("_xls.xls")));
    ASSERT_TRUE(xlsFile.open(QIODevice::WriteOnly));
    xlsFile.write(xls.Data());
    xlsFile.close();
    files << name + QStringLiteral(".xlsx") << name + QStringLiteral("_xls.xls");
  }
  const QString failure = ConvertWithLibreOffice(dir, files);
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  for (size_t i = 0; i < books.size(); ++i)
    for (const QString& saved : {fixtures[int(i)], fixtures[int(i)] + QStringLiteral("_xls")})
      for (int index = 0; index < books[i]->SheetCount(); ++index) {
        ThxSpreadSheetTableView* sheet = Table(*books[i], index);
        SCOPED_TRACE((saved + u'!' + sheet->Caption()).toStdString());
        // One sheet gives book.csv, several book-<sheet>.csv.
        QString csv = dir.filePath(QStringLiteral("csv/") + saved + u'-' + sheet->Caption() + QStringLiteral(".csv"));
        if (!QFile::exists(csv)) csv = dir.filePath(QStringLiteral("csv/") + saved + QStringLiteral(".csv"));
        ASSERT_TRUE(QFile::exists(csv));
        EXPECT_EQ(DifferencesFromCsv(*sheet, ReadCsv(csv)).join(QStringLiteral(", ")), QString());
      }
}

TEST(XLSXPeerFiles, ArraysBesideAreasCalculateToTheResultsLibreOfficeStored)
{
  // LibreOffice calculated plain cells where an array constant meets an area ({1;2}*A1:A3 in M2,
  // A1:A20 holding 1 to 20): the area is read at the cell's row or column, and comparisons combine
  // it element by element. Calculated again here, every cell shows what the file stored.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("libreoffice_arrays_beside_areas.xlsx")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  auto Shown = [&] {
    QStringList cells;
    sheet->ForEachCell([&](ThxSpreadSheetCell* ACell) {
      if (ACell->IsFormula()) cells << ACell->GetReference() + u'=' + ACell->DisplayText();
      return true;
    });
    return cells;
  };
  const QStringList stored = Shown();
  ASSERT_EQ(stored.size(), 26);
  EXPECT_TRUE(stored.contains(QStringLiteral("M2=2"))) << stored.join(u' ').toStdString();
  spreadSheet->FormulaController().Calculate();
  EXPECT_EQ(Shown(), stored);
  // What an edit reaches follows: M2 is {1;2} times the new A2.
  sheet->GetCell(1, 0)->SetAsFloat(7);
  EXPECT_EQ(sheet->GetCell(1, 12)->DisplayText(), QStringLiteral("7"));
}

TEST(XLSXPeerFiles, FormControlsAreToldAsNotLoaded)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  // A button drawn as a VML shape of the desktop application.
  const QByteArray file = ReadFileBytes(corpus + QStringLiteral("/xlsx-excel/button01.xlsx"));
  EXPECT_EQ(formattest::Message([&] { xlsxtest::Load(file, {}); }), QStringLiteral("Form controls were not loaded"));
}

TEST(XLSXPeerFiles, ConditionalFormatKindsWithoutAClassBecomeFormulaRules)
{
  // openpyxl's rules "contains blanks", "contains errors", "does not contain" and "yesterday".
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_conditional_kinds.xlsx")), {});
  ThxSpreadSheetConditionalFormatting& formatting = Table(*spreadSheet, 0)->ConditionalFormatting();
  ASSERT_EQ(formatting.RuleCount(), 4);
  const QStringList expressions = {QStringLiteral("=LEN(TRIM(A1))=0"), QStringLiteral("=ISERROR(A1)"), QStringLiteral("=ISERROR(SEARCH(\"x\",A1))"),
                                   QStringLiteral("=FLOOR(A1,1)=TODAY()-1")};
  for (int i = 0; i < 4; ++i) {
    auto* rule = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleExpression*>(formatting.Rules(i));
    ASSERT_NE(rule, nullptr) << i;
    EXPECT_EQ(rule->GetExpression(0), expressions[i]);
  }
  // Saved, openpyxl reads four formula rules.
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                     "print(sorted(f for cf in ws.conditional_formatting for r in cf.rules for f in r.formula))\n"),
      xlsxwritetest::Save(*spreadSheet), QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("['FLOOR(A1,1)=TODAY()-1', 'ISERROR(A1)', 'ISERROR(SEARCH(\"x\",A1))', 'LEN(TRIM(A1))=0']\n"));
}

namespace {
// Whether each of B1:B5 (none, single, double, single and double accounting) and each run of the
// text in A1 of the runs file is underlined.
QString UnderlinedCells(ThxCustomSpreadSheet& ASpreadSheet)
{
  QString flags;
  for (int row = 0; row < 5; ++row) {
    const ThxSpreadSheetCellStyleHandle* style = Table(ASpreadSheet, 0)->GetCell(row, 1)->StyleHandle();
    flags += style->Font() && style->Font()->Style().Contains(fsUnderline) ? u'u' : u'-';
  }
  return flags;
}

QString UnderlinedRuns(ThxCustomSpreadSheet& ASpreadSheet)
{
  ThxSpreadSheetCell* cell = Table(ASpreadSheet, 0)->GetCell(0, 0);
  if (!cell || !cell->IsFormattedSharedString()) return QStringLiteral("no runs");
  const auto* rich = static_cast<const ThxSpreadSheetFormattedSharedString*>(cell->AsSharedString());
  QStringList runs;
  for (int i = 0; i < rich->Runs().Count(); ++i)
    runs << QStringLiteral("%1%2").arg(rich->Runs().Items(i).StartIndex()).arg(rich->Runs().Items(i).FontHandle()->Style().Contains(fsUnderline) ? QStringLiteral("u") : QStringLiteral("-"));
  return runs.join(u' ');
}

std::unique_ptr<ThxCustomSpreadSheet> ThroughXLS(ThxCustomSpreadSheet& ASpreadSheet, QByteArray* AData = nullptr)
{
  hxMemoryStream xls;
  hxSpreadSheetSaveToStream(ASpreadSheet, xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  if (AData) *AData = xls.Data();
  auto back = ThxCustomSpreadSheet::Create();
  xls.SetPosition(0);
  back->LoadFromStream(xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  return back;
}
}  // namespace

TEST(XLSXPeerFiles, EveryKindOfUnderlineIsReadAndSaved)
{
  // openpyxl's fonts name the kind of line ("single", "double", "singleAccounting",
  // "doubleAccounting"); LibreOffice's text runs too ("plain ", "single", " mid ", "double"; the
  // runs after the first, which has the cell's font, begin at their 1-based character).
  std::unique_ptr<ThxCustomSpreadSheet> cells = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_underlines.xlsx")));
  std::unique_ptr<ThxCustomSpreadSheet> runs = xlsxtest::Load(PeerFixture(QStringLiteral("libreoffice_underlined_runs.xlsx")));
  EXPECT_EQ(UnderlinedCells(*cells), QStringLiteral("-uuuu"));
  EXPECT_EQ(UnderlinedRuns(*runs), QStringLiteral("7u 13- 18u"));

  // They stay underlined through XLSX and XLS.
  const QByteArray cellsPackage = xlsxwritetest::Save(*cells);
  const QByteArray runsPackage = xlsxwritetest::Save(*runs);
  EXPECT_EQ(UnderlinedCells(*xlsxtest::Load(cellsPackage)), QStringLiteral("-uuuu"));
  EXPECT_EQ(UnderlinedRuns(*xlsxtest::Load(runsPackage)), QStringLiteral("7u 13- 18u"));
  QByteArray xls;
  EXPECT_EQ(UnderlinedCells(*ThroughXLS(*cells, &xls)), QStringLiteral("-uuuu"));
  EXPECT_EQ(UnderlinedRuns(*ThroughXLS(*runs)), QStringLiteral("7u 13- 18u"));

  // openpyxl and xlrd read the underlines we saved.
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"), QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                 "print(repr([ws.cell(r, 2).font.u for r in range(1, 6)]))\n"),
      cellsPackage, QStringLiteral("xlsx"));
  const std::optional<QString> xlrd = RunPythonOnFile(
      QStringLiteral("xlrd"),
      QStringLiteral("b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                     "s = b.sheet_by_index(0)\n"
                     "print(repr([b.font_list[b.xf_list[s.cell_xf_index(r, 1)].font_index].underline_type for r in range(5)]))\n"),
      xls, QStringLiteral("xls"));
  if (!openpyxl || !xlrd) HX_SKIP_MISSING("no openpyxl or xlrd");
  EXPECT_EQ(*openpyxl, QStringLiteral("[None, 'single', 'single', 'single', 'single']\n"));
  EXPECT_EQ(*xlrd, QStringLiteral("[0, 1, 1, 1, 1]\n"));
}

namespace {
// A1:B3 of the uncomputed errors fixture as the cells show them, with whether A1:A3 hold errors.
QString UncomputedErrorsText(ThxCustomSpreadSheet& ASpreadSheet)
{
  ThxSpreadSheetTableView* sheet = Table(ASpreadSheet, 0);
  QStringList texts;
  for (int row = 0; row < 3; ++row) {
    ThxSpreadSheetCell* cell = sheet->GetCell(row, 0);
    const bool error = cell && cell->IsFormula() && cell->AsFormula()->ActualErrorCode() != ecNone;
    texts << (cell ? cell->DisplayText() : QStringLiteral("(none)")) + (error ? QStringLiteral("(error)") : QString())
          << (sheet->GetCell(row, 1) ? sheet->GetCell(row, 1)->DisplayText() : QStringLiteral("(none)"));
  }
  return texts.join(u' ');
}
}  // namespace

TEST(XLSXPeerFiles, ErrorResultsOfFunctionsWithoutProcedureStayErrorsThroughTheNativeFormat)
{
  // LibreOffice's results of =ROMAN("x") (#VALUE!), =NOSUCHFN(1) (#NAME?) and =ROMAN(12) ("XII"),
  // with =ISERROR of each beside them.
  const QString expected = QStringLiteral("#VALUE!(error) TRUE #NAME?(error) TRUE XII FALSE");
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("libreoffice_uncomputed_errors.xlsx")));
  EXPECT_EQ(UncomputedErrorsText(*spreadSheet), expected);

  // Saved in the native format and opened again they are still errors, so ISERROR stays TRUE,
  // also when everything is calculated again.
  hxMemoryStream native;
  spreadSheet->SaveToStream(native);
  auto back = ThxCustomSpreadSheet::Create();
  native.SetPosition(0);
  back->LoadFromStream(native);
  EXPECT_EQ(UncomputedErrorsText(*back), expected);
  back->FormulaController().Calculate();
  EXPECT_EQ(UncomputedErrorsText(*back), expected);

  // An XLSX saved from it stores errors, as openpyxl reads.
  const QByteArray package = xlsxwritetest::Save(*back);
  EXPECT_TRUE(xlsxwritetest::Part(package, QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral("t=\"e\"")));
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
                     "print(repr([(c.value, c.data_type) for row in ws['A1:B3'] for c in row]))\n"),
      package, QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("[('#VALUE!', 'e'), (True, 'b'), ('#NAME?', 'e'), (True, 'b'), ('XII', 's'), (False, 'b')]\n"));
}

TEST(XLSXPeerFiles, PackagesWithPrefixedElementsOrWithoutSharedStringsOpen)
{
  // An openpyxl workbook whose parts were written again through Python's ElementTree, which gives
  // every element a prefix (ns0:) and the relationship ids another one (ns1:id).
  std::unique_ptr<ThxCustomSpreadSheet> prefixed = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_prefixed_elements.xlsx")));
  ASSERT_EQ(prefixed->SheetCount(), 2);
  EXPECT_EQ(prefixed->Sheet(1)->Caption(), QStringLiteral("More"));
  ThxSpreadSheetTableView* data = Table(*prefixed, 0);
  EXPECT_EQ(data->GetCell(0, 0)->DisplayText(), QStringLiteral("name"));
  EXPECT_EQ(data->GetCell(1, 1)->DisplayText(), QStringLiteral("84"));  // =B1*2
  EXPECT_EQ(Table(*prefixed, 1)->GetCell(0, 0)->DisplayText(), QStringLiteral("3.5"));
  // LibreOffice's text runs so written again.
  std::unique_ptr<ThxCustomSpreadSheet> runs = xlsxtest::Load(PeerFixture(QStringLiteral("libreoffice_underlined_runs_prefixed.xlsx")));
  EXPECT_EQ(Table(*runs, 0)->GetCell(0, 0)->DisplayText(), QStringLiteral("plain single mid double"));
  EXPECT_EQ(UnderlinedRuns(*runs), QStringLiteral("7u 13- 18u"));

  // A workbook that names a shared strings part the package lacks opens with a warning.
  const QByteArray numbers = PeerFixture(QStringLiteral("openpyxl_named_shared_strings_missing.xlsx"));
  EXPECT_EQ(Table(*xlsxtest::Load(numbers), 0)->GetCell(0, 2)->DisplayText(), QStringLiteral("3.5"));  // =A1+B1
  EXPECT_EQ(xlsxtest::FirstMessageLine(numbers),
            QStringLiteral("\nfirst message: The package has no \"xl/sharedStrings.xml\" part; it was not read"));

  // A package of the shared corpus names its parts "xl\sharedstrings.xml" and its relationship ids
  // "d3p1:id".
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  std::unique_ptr<ThxCustomSpreadSheet> poi = xlsxtest::Load(ReadFileBytes(corpus + QStringLiteral("/xlsx-poi/49609.xlsx")));
  ASSERT_EQ(poi->SheetCount(), 2);
  EXPECT_EQ(poi->Sheet(1)->Caption(), QStringLiteral("VIC"));
  EXPECT_EQ(Table(*poi, 0)->GetCell(0, 1)->DisplayText(), QStringLiteral("Cycle"));
}

TEST(XLSXPeerFiles, IsoTimesOfNoDayAreKept)
{
  // openpyxl with ISO dates writes times of day as t="d" cells holding "10:10:10" and
  // "23:59:59.500", beside a date and time.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_iso_times.xlsx")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  ASSERT_NE(sheet->GetCell(0, 0), nullptr);
  ASSERT_NE(sheet->GetCell(2, 0), nullptr);
  EXPECT_DOUBLE_EQ(sheet->GetCell(0, 0)->AsFloat(), 36610.0 / 86400);
  EXPECT_DOUBLE_EQ(sheet->GetCell(2, 0)->AsFloat(), 86399.5 / 86400);
  EXPECT_EQ(sheet->GetCell(0, 0)->DisplayText(), QStringLiteral("10:10:10"));
  EXPECT_EQ(sheet->GetCell(1, 0)->DisplayText(), QStringLiteral("2002-07-01 12:30:00"));

  // Saved, openpyxl reads the times back.
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"), QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                 "print(repr([ws.cell(r, 1).value for r in range(1, 4)]))\n"),
      xlsxwritetest::Save(*spreadSheet), QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("[datetime.time(10, 10, 10), datetime.datetime(2002, 7, 1, 12, 30), datetime.time(23, 59, 59, 500000)]\n"));
}

TEST(XLSXPeerFiles, LowerCaseExponentsShowAsExcelShowsThem)
{
  // openpyxl's numbers under 0.00e+00, 0.00e-00 and ##0.0e+0 (make_openpyxl_lower_case_exponents.py)
  // and one under 0.00E+00: the exponent keeps the case it was written in.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_lower_case_exponents.xlsx")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  const QString shown[] = {QStringLiteral("1.23e+03"), QStringLiteral("-1.23e-04"), QStringLiteral("1.23e-04"), QStringLiteral("1.2e+3"),
                           QStringLiteral("1.23E+03")};
  for (int row = 0; row < 5; ++row) {
    ASSERT_NE(sheet->GetCell(row, 0), nullptr);
    EXPECT_EQ(sheet->GetCell(row, 0)->DisplayText(), shown[row]) << row;
  }

  // Saved, the codes stay as written: openpyxl reads them back.
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"), QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                 "print(repr([(ws.cell(r, 1).value, ws.cell(r, 1).number_format) for r in range(1, 5)]))\n"),
      xlsxwritetest::Save(*spreadSheet), QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("[(1234.5, '0.00e+00'), (-0.000123, '0.00e+00'), (0.000123, '0.00e-00'), (1234.5, '##0.0e+0')]\n"));
}

TEST(XLSXPeerFiles, ExternalReferencesReadTheValuesTheFileStored)
{
  // Apache POI's ref2-56737.xlsx: references to two other workbooks, to a cell and to names of
  // them (in a sheet's scope and in the workbook's); LibreOffice shows what the file stored.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  auto values = [](ThxCustomSpreadSheet& ASpreadSheet) {
    ThxSpreadSheetTableView* sheet = Table(ASpreadSheet, 0);
    QStringList lines;
    for (int row : {2, 4})
      for (int column : {4, 6, 8}) {
        ThxSpreadSheetCell* cell = sheet->GetCell(row, column);
        lines << (cell && cell->IsFormula() ? cell->AsFormula()->AsText() + u' ' + cell->AsString() : QStringLiteral("not a formula"));
      }
    return lines.join(u'\n');
  };
  const QString expected = QStringLiteral("=[56737.xlsx]Uses!$A$1 Hello!\n"
                                          "=[56737.xlsx]Defines!NR_To_A1 Test A1\n"
                                          "='[56737.xlsx]'!NR_Global_B2 142\n"
                                          "=[56737.xls]Uses!$C$1 Hello!\n"
                                          "=[56737.xls]Defines!NR_To_A1 Test A1\n"
                                          "='[56737.xls]'!NR_Global_B2 142");
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(ReadFileBytes(corpus + QStringLiteral("/xlsx-poi/ref2-56737.xlsx")));
  spreadSheet->FormulaController().Calculate();
  EXPECT_EQ(values(*spreadSheet), expected);

  // The edit box's text of each formula commits again (F2, Enter).
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  for (int row : {2, 4})
    for (int column : {4, 6, 8}) {
      ThxSpreadSheetCell* cell = sheet->GetCell(row, column);
      const QString text = cell->AsFormula()->AsText();
      cell->SetText(text);
      ASSERT_TRUE(sheet->GetCell(row, column)->IsFormula()) << text.toStdString();
      EXPECT_EQ(sheet->GetCell(row, column)->AsFormula()->AsText(), text);
    }
  EXPECT_EQ(values(*spreadSheet), expected);

  // Saved, the links keep those values: here, and for openpyxl.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  std::unique_ptr<ThxCustomSpreadSheet> back = xlsxtest::Load(package);
  back->FormulaController().Calculate();
  EXPECT_EQ(values(*back), expected);
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("for flag in (False, True):\n"
                     "    ws = openpyxl.load_workbook(sys.argv[1], data_only=flag).worksheets[0]\n"
                     "    print(repr([ws.cell(r, c).value for r in (3, 5) for c in (5, 7, 9)]))\n"
                     "import zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "print(sorted(n for n in z.namelist() if n.startswith('xl/externalLinks/externalLink')))\n"
                     "print(b'<v>Test A1</v>' in z.read('xl/externalLinks/externalLink1.xml'))\n"),
      package, QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("['=[1]Uses!$A$1', '=[1]Defines!NR_To_A1', '=[1]!NR_Global_B2', '=[2]Uses!$C$1', "
                                      "'=[2]Defines!NR_To_A1', '=[2]!NR_Global_B2']\n"
                                      "['Hello!', 'Test A1', 142, 'Hello!', 'Test A1', 142]\n"
                                      "['xl/externalLinks/externalLink1.xml', 'xl/externalLinks/externalLink2.xml']\n"
                                      "True\n"));
}

TEST(XLSXPeerFiles, EmptyRelationshipIdsCostOnlyTheirParts)
{
  // Written by tools/make_xlsx_empty_id_fixture.py: LibreOffice's XLSX of names of three other
  // workbooks' cells, saved by openpyxl with a second sheet, then with three empty r:id: the
  // second sheet's, the second link's and the third link's path. LibreOffice opens it with both
  // sheets. Here too: the second sheet is there, empty; the links keep their places, so each name
  // still refers to its own link; the first thing the load says is the empty sheet.
  const QString path = SourceDir() + QStringLiteral("/tests/data/xlsx_peers/openpyxl_empty_relationship_ids.xlsx");
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->LoadFromFile(path);
  ASSERT_EQ(spreadSheet->SheetCount(), 2);
  EXPECT_EQ(spreadSheet->Sheet(1)->Caption(), QStringLiteral("Second"));
  EXPECT_EQ(Table(*spreadSheet, 1)->GetCell(0, 0), nullptr);
  EXPECT_DOUBLE_EQ(Table(*spreadSheet, 0)->GetCell(0, 1)->AsFloat(), 0.25);
  QStringList targets;
  for (int i = 0; i < spreadSheet->ExternalLinks().Count(); ++i) targets << spreadSheet->ExternalLinks().GetItem(i)->Target();
  ASSERT_EQ(targets.size(), 3);
  EXPECT_TRUE(targets[0].endsWith(QStringLiteral("file.XLS"))) << targets[0].toStdString();
  EXPECT_EQ(targets[1], QString());
  EXPECT_EQ(targets[2], QString());
  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  QStringList references;
  for (const char* caption : {"Rate", "Old", "Web", "Local"}) {
    const int index = names.IndexOf(QLatin1String(caption));
    references << QLatin1String(caption) + u' ' + (index >= 0 ? names.GetName(index)->Reference() : QStringLiteral("missing"));
  }
  // (LibreOffice numbers the links otherwise than it orders their parts: Rate's [1] is the
  // first part's path.) The second link has no part, so no sheets: its cell is #REF!.
  EXPECT_EQ(references.join(u','), QStringLiteral("Rate =[") + targets[0] + QStringLiteral("]Sheet!$D$18,Old =#REF!,Web =[]Sheet!$A$1,Local =Rates!$B$1"));
  EXPECT_EQ(xlsxtest::FirstMessageLine(ReadFileBytes(path)),
            QStringLiteral("\nfirst message: The \"Second\" sheet names no part (its relationship ID is empty); it was loaded empty"));
}

TEST(XLSXPeerFiles, AnExternalNameOfSeveralCellsReadsTheirStoredValues)
{
  // =SUM([1]!Whole), the external workbook's Whole over three cells whose values the link keeps
  // (make_openpyxl_external_range_name.py beside it), and =[1]Data!$A$2.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_external_range_name.xlsx")));
  spreadSheet->FormulaController().Calculate();
  ThxSpreadSheetTableView* use = Table(*spreadSheet, 0);
  EXPECT_EQ(use->GetCell(0, 0)->DisplayText(), QStringLiteral("45.5"));
  EXPECT_EQ(use->GetCell(1, 0)->DisplayText(), QStringLiteral("20.5"));

  // Saved, the results are the values, as openpyxl reads them.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"),
      QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
                     "print(repr([ws['A1'].value, ws['A2'].value]))\n"),
      package, QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("[45.5, 20.5]\n"));
}

// LibreOffice's rich text of A4 and A5 in tests/data/bidi: "mixed" in red, the rest in a run whose
// properties name no colour, in a cell whose font is red. A run without its own colour is drawn in
// the automatic colour (black), not in the cell's red, as LibreOffice shows it.
TEST(XLSXPeerFiles, ARunWithoutItsOwnColourTakesTheCellsColour)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/bidi/bidi.xlsx"));
  for (int row : {3, 4}) {
    SCOPED_TRACE(row + 1);
    ThxSpreadSheetCell* cell = Table(*spreadSheet, 0)->GetCell(row, 0);
    ASSERT_TRUE(cell && cell->IsFormattedSharedString());
    ASSERT_EQ(cell->StyleHandle()->Font()->Color(), clRed);
    const auto* rich = static_cast<const ThxSpreadSheetFormattedSharedString*>(cell->AsSharedString());
    QStringList runs;
    for (int i = 0; i < rich->Runs().Count(); ++i) {
      const ThxSpreadSheetFontHandle* font = rich->Runs().Items(i).FontHandle();
      const TColor color = font ? font->Color() : clNone;
      runs << QStringLiteral("%1:%2").arg(rich->Runs().Items(i).StartIndex()).arg(color == clRed ? QStringLiteral("red") : hxIsValidColor(color) && hxColorToRGB(color) == 0 ? QStringLiteral("black") : QString::number(color, 16));
    }
    EXPECT_EQ(runs.join(u' '), QStringLiteral("1:red 6:black"));
  }
}
