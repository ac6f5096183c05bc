// XLS files as other programs write them (fixtures in tests/data/xls/peers, made by LibreOffice from
// workbooks openpyxl wrote, and corpus files): each loads with its values and formulas, saves, and
// the saved file reads back here and in python3-xlrd.
#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/formulas/formula.h"
#include "tests/spreadsheet/formats/format_test_support.h"
#include "tests/spreadsheet/formats/xls/xls_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {
using formattest::Table;

std::unique_ptr<ThxCustomSpreadSheet> LoadPeerXLS(const QByteArray& AData)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  hxMemoryStream stream(AData);
  spreadSheet->LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  return spreadSheet;
}

QByteArray PeerFixture(const QString& AName) { return ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xls/peers/") + AName); }

QByteArray SaveAsXLS(ThxCustomSpreadSheet& ASpreadSheet)
{
  hxMemoryStream stream;
  hxSpreadSheetSaveToStream(ASpreadSheet, stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  return stream.Data();
}

}  // namespace

TEST(XLSPeerFiles, BuiltInNamesWrittenTwiceAreOneName)
{
  // LibreOffice writes the print area and the print titles as built-in names and once more under
  // their spelt-out captions.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadPeerXLS(PeerFixture(QStringLiteral("libreoffice_print_area.xls")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  EXPECT_EQ(sheet->Caption(), QStringLiteral("Data"));
  EXPECT_EQ(sheet->GetCell(0, 0)->AsFloat(), 1);
  EXPECT_EQ(sheet->OptionsPrint().PrintArea(), TRect(0, 0, 1, 1));
  EXPECT_EQ(sheet->OptionsPrint().Source().RowsToRepeat().Rect().Top, 0);
  EXPECT_EQ(sheet->OptionsPrint().Source().RowsToRepeat().Rect().Bottom, 0);
  // Saved once, the names are written once and read back the same.
  const QByteArray saved = SaveAsXLS(*spreadSheet);
  std::unique_ptr<ThxCustomSpreadSheet> again = LoadPeerXLS(saved);
  EXPECT_EQ(Table(*again, 0)->OptionsPrint().PrintArea(), TRect(0, 0, 1, 1));
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"),
                                              QStringLiteral("b = xlrd.open_workbook(sys.argv[1])\n"
                                                             "print(sorted((n.name, n.scope) for n in b.name_obj_list))\n"
                                                             "print(b.sheet_by_index(0).cell_value(0, 0))\n"),
                                              saved, QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("no python3-xlrd");
  EXPECT_EQ(*xlrd, QStringLiteral("[('Print_Area', 0), ('Print_Titles', 0)]\n1.0\n"));
}

TEST(XLSPeerFiles, FunctionsWithoutProcedureKeepTheResultsTheFileStored)
{
  // LibreOffice computed IRR, GCD and DEC2BIN, which the engine knows but cannot compute.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadPeerXLS(PeerFixture(QStringLiteral("libreoffice_uncomputed_functions.xls")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  ASSERT_TRUE(sheet->GetCell(0, 1)->IsFormula());
  EXPECT_EQ(sheet->GetCell(0, 1)->AsFormula()->AsText(), QStringLiteral("=IRR(A1:A4)"));
  EXPECT_NEAR(sheet->GetCell(0, 1)->AsFloat(), 0.0889633946933447, 1e-15);
  EXPECT_EQ(sheet->GetCell(1, 1)->AsFloat(), 6);
  EXPECT_EQ(sheet->GetCell(2, 1)->AsString(), QStringLiteral("101"));
  EXPECT_NEAR(sheet->GetCell(3, 1)->AsFloat(), 8.89633946933447, 1e-13);
  const QByteArray saved = SaveAsXLS(*spreadSheet);
  std::unique_ptr<ThxCustomSpreadSheet> again = LoadPeerXLS(saved);
  EXPECT_EQ(Table(*again, 0)->GetCell(2, 1)->AsString(), QStringLiteral("101"));
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"),
                                                      QStringLiteral("print(repr([round(v, 12) if isinstance(v, float) else v for v in xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).col_values(1)]))\n"),
                                                      saved, QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("no python3-xlrd");
  EXPECT_EQ(*xlrd, QStringLiteral("[0.088963394693, 6.0, '101', 8.896339469334, 20.0]\n"));
}

TEST(XLSPeerFiles, ArrayFormulasOfFunctionsWithoutProcedureKeepTheResultsTheFileStored)
{
  // LibreOffice computed {=BIN2DEC(A1:A3)} in B1:B3, {=GCD(B1:B3)} in C1 and
  // {=BIN2DEC({"11","1010"})} in D1:E1; F1 (=B2&"!") reads an element of the first. (Its XLS
  // files hold 0 for texts that array formulas give, so the results here are numbers.)
  const auto texts = [](ThxCustomSpreadSheet& ASpreadSheet) {
    ThxSpreadSheetTableView* sheet = Table(ASpreadSheet, 0);
    QStringList result;
    for (const auto& [row, column] : {std::pair(0, 1), {1, 1}, {2, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}})
      result << (sheet->GetCell(row, column) ? sheet->GetCell(row, column)->DisplayText() : QStringLiteral("(none)"));
    return result.join(u' ');
  };
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadPeerXLS(PeerFixture(QStringLiteral("libreoffice_uncomputed_arrays.xls")));
  ASSERT_TRUE(Table(*spreadSheet, 0)->GetCell(0, 1)->IsFormula());
  EXPECT_EQ(Table(*spreadSheet, 0)->GetCell(0, 1)->AsFormula()->ArrayFormulaArea(), TRect(1, 0, 1, 2));
  EXPECT_EQ(texts(*spreadSheet), QStringLiteral("5 6 7 1 3 10 6!"));
  const QByteArray saved = SaveAsXLS(*spreadSheet);
  EXPECT_EQ(texts(*LoadPeerXLS(saved)), QStringLiteral("5 6 7 1 3 10 6!"));
  const std::optional<QString> xlrd = RunPythonOnFile(
      QStringLiteral("xlrd"),
      QStringLiteral("s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                     "print(repr([s.cell_value(r, c) for r, c in ((0, 1), (1, 1), (2, 1), (0, 2), (0, 3), (0, 4), (0, 5))]))\n"),
      saved, QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("no python3-xlrd");
  EXPECT_EQ(*xlrd, QStringLiteral("[5.0, 6.0, 7.0, 1.0, 3.0, 10.0, '6!']\n"));
}

TEST(XLSPeerFiles, ArrayFormulasAreWrittenWholeWithEveryCellsResult)
{
  // LibreOffice's file: C1:C3 holds {=A1:A3*2}.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadPeerXLS(PeerFixture(QStringLiteral("libreoffice_array_formulas.xls")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  ASSERT_TRUE(sheet->GetCell(0, 2)->IsFormula());
  EXPECT_TRUE(sheet->GetCell(0, 2)->AsFormula()->IsArrayFormula());
  EXPECT_EQ(sheet->GetCell(0, 2)->AsFormula()->ArrayFormulaArea(), TRect(2, 0, 2, 2));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(sheet->GetCell(row, 2)->AsFloat(), 2 * (row + 1));
  // Saved, the whole array comes back, here and in xlrd, with every cell's value.
  const QByteArray saved = SaveAsXLS(*spreadSheet);
  std::unique_ptr<ThxCustomSpreadSheet> again = LoadPeerXLS(saved);
  ThxSpreadSheetTableView* back = Table(*again, 0);
  ASSERT_TRUE(back->GetCell(0, 2)->IsFormula());
  EXPECT_EQ(back->GetCell(0, 2)->AsFormula()->ArrayFormulaArea(), TRect(2, 0, 2, 2));
  EXPECT_EQ(back->GetCell(2, 2)->AsFloat(), 6);

  // openpyxl's file has no results: they are calculated, texts among them, and saved.
  std::unique_ptr<ThxCustomSpreadSheet> fromXLSX = ThxCustomSpreadSheet::Create();
  fromXLSX->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/xlsx_peers/openpyxl_array_formulas.xlsx"));
  const QByteArray texts = SaveAsXLS(*fromXLSX);
  const QString script = QStringLiteral("s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                        "print(repr([s.row_values(r)[2:] for r in range(3)]))\n");
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"), script, saved, QStringLiteral("xls"));
  const std::optional<QString> xlrdTexts = RunPythonOnFile(QStringLiteral("xlrd"), script, texts, QStringLiteral("xls"));
  if (!xlrd || !xlrdTexts) HX_SKIP_MISSING("no python3-xlrd");
  // LibreOffice stored 0 for the texts of D1:D3; calculated again they are texts.
  EXPECT_EQ(*xlrd, QStringLiteral("[[2.0, 't0!'], [4.0, 't1!'], [6.0, 't2!']]\n"));
  EXPECT_EQ(*xlrdTexts, QStringLiteral("[[2.0, 't0!'], [4.0, 't1!'], [6.0, 't2!']]\n"));
}

TEST(XLSPeerFiles, FormulasOverSeveralSheetsKeepTheirRangeOfSheets)
{
  // LibreOffice writes each range of sheets as an EXTERNSHEET entry of its first and last sheet
  // (and one cell as an area of one cell).
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadPeerXLS(PeerFixture(QStringLiteral("libreoffice_three_dimensional.xls")));
  auto* totals = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->GetSheetByName(QStringLiteral("Totals")));
  ASSERT_NE(totals, nullptr);
  const struct {
    const char* Text;
    double Value;
  } cases[] = {{"=SUM(Sheet1:Sheet3!A1:A1)", 6}, {"=SUM(Sheet2:Sheet4!B2:C5)", 930}, {"=COUNT(Sheet1:Sheet4!A1:A1)", 4},
               {"=AVERAGE(Sheet1:Sheet3!A1:A1)", 2}, {"=MAX(Sheet2:Sheet4!B2:C5)", 55}, {"=MIN(Sheet1:Sheet4!A1:A1)", 1}};
  for (int row = 0; row < 6; ++row) {
    ThxSpreadSheetCell* cell = totals->GetCell(row, 0);
    ASSERT_TRUE(cell && cell->IsFormula()) << row;
    EXPECT_EQ(cell->AsFormula()->AsText(), QString::fromLatin1(cases[row].Text));
    EXPECT_EQ(cell->AsFloat(), cases[row].Value) << cases[row].Text;
  }
  // A change on a sheet inside a range reaches the total.
  Table(*spreadSheet, 1)->GetCell(0, 0)->SetAsFloat(20);
  EXPECT_EQ(totals->GetCell(0, 0)->AsFloat(), 24);
  const QByteArray saved = SaveAsXLS(*spreadSheet);
  std::unique_ptr<ThxCustomSpreadSheet> again = LoadPeerXLS(saved);
  auto* back = dynamic_cast<ThxSpreadSheetTableView*>(again->GetSheetByName(QStringLiteral("Totals")));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetCell(1, 0)->AsFormula()->AsText(), QStringLiteral("=SUM(Sheet2:Sheet4!B2:C5)"));
  EXPECT_EQ(back->GetCell(0, 0)->AsFloat(), 24);
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"),
                                                      QStringLiteral("b = xlrd.open_workbook(sys.argv[1])\n"
                                                                     "print(repr(b.sheet_by_name('Totals').col_values(0)))\n"),
                                                      saved, QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("no python3-xlrd");
  EXPECT_EQ(*xlrd, QStringLiteral("[24.0, 930.0, 4.0, 8.0, 55.0, 1.0]\n"));
}

TEST(XLSPeerFiles, WhatIsNotLoadedIsTold)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  // The workbook stream of a corpus file, loaded with its warnings collected.
  auto warnings = [&](const QString& AName) {
    hxMemoryStream file(ReadFileBytes(corpus + QStringLiteral("/xls-poi/") + AName));
    ThxOLEDocument document(&file, dmReading);
    QStringList result;
    xlstest::Load(hxXLSReadWorkbookStream(document), &result);
    return result;
  };
  // Sixteen colour scales, data bars and icon sets in CF12 records.
  EXPECT_TRUE(warnings(QStringLiteral("NewStyleConditionalFormattings.xls")).contains(QStringLiteral("Colour scales, data bars and icon sets were not loaded")));
  // A chart sheet.
  EXPECT_TRUE(warnings(QStringLiteral("44010-SingleChart.xls")).contains(QStringLiteral("Chart sheets were not loaded")));
}

TEST(XLSPeerFiles, EastAsianBuiltInDateFormatsReadAsDates)
{
  // 1 July 2002 (37438) and noon under the formats 31, 32 and 57, named by their IDs alone as
  // East Asian versions of Excel write them (made by tools/make_xls_fixtures.py), and under 14.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet =
      LoadPeerXLS(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xls/fixtures/xlwt_east_asian_dates.xls")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  QStringList kinds;
  for (int row = 0; row < 4; ++row) {
    const ThxSpreadSheetFormatHandle* format = sheet->GetCell(row, 0)->StyleHandle()->DataFormat();
    kinds << (format->IsTime() ? QStringLiteral("time") : format->IsDateTime() ? QStringLiteral("date") : format->FormatCode());
  }
  EXPECT_EQ(kinds.join(u' '), QStringLiteral("date time date date"));
  EXPECT_EQ(sheet->GetCell(0, 0)->DisplayText(), QStringLiteral("2002\u5E747\u67081\u65E5"));
  EXPECT_EQ(sheet->GetCell(1, 0)->DisplayText(), QStringLiteral("12\u664200\u5206"));

  // Saved, they stay dates for python3-xlrd.
  const std::optional<QString> xlrd = RunPythonOnFile(
      QStringLiteral("xlrd"),
      QStringLiteral("b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                     "s = b.sheet_by_index(0)\n"
                     "print([(s.cell(r, 0).ctype, s.cell(r, 0).value) for r in range(4)])\n"),
      SaveAsXLS(*spreadSheet), QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("no python3-xlrd");
  EXPECT_EQ(*xlrd, QStringLiteral("[(3, 37438.0), (3, 0.5), (3, 37438.0), (3, 37438.0)]\n"));
}

TEST(XLSPeerFiles, DiagonalBordersAreReadAndWrittenBack)
{
  // LibreOffice's XLS of the corpus's format09.xlsx: thin red diagonals up across B4, down across
  // B6, both across B8; B2 has hair borders on its four sides and no diagonal.
  auto diagonals = [](ThxCustomSpreadSheet& ASpreadSheet) {
    QStringList result;
    for (int row : {1, 3, 5, 7}) {
      const ThxSpreadSheetBordersHandle* borders = Table(ASpreadSheet, 0)->GetCell(row, 1)->StyleHandle()->Borders();
      if (!borders || !borders->HasDiagonals()) {
        result << QStringLiteral("none");
        continue;
      }
      result << QStringLiteral("%1%2 style %3 %4")
                    .arg(borders->DiagonalDown() ? QStringLiteral("down") : QString(), borders->DiagonalUp() ? QStringLiteral("up") : QString())
                    .arg(int(borders->DiagonalStyle()))
                    .arg(borders->DiagonalColor() == clRed ? QStringLiteral("red") : QString::number(borders->DiagonalColor(), 16));
    }
    return result.join(u',');
  };
  const QString expected = QStringLiteral("none,up style %1 red,down style %1 red,downup style %1 red").arg(int(sscbsThin));
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadPeerXLS(PeerFixture(QStringLiteral("libreoffice_diagonal_borders.xls")));
  EXPECT_EQ(diagonals(*spreadSheet), expected);

  // Saved, they read back here and in python3-xlrd.
  const QByteArray saved = SaveAsXLS(*spreadSheet);
  std::unique_ptr<ThxCustomSpreadSheet> back = LoadPeerXLS(saved);
  EXPECT_EQ(diagonals(*back), expected);
  const std::optional<QString> xlrd = RunPythonOnFile(
      QStringLiteral("xlrd"),
      QStringLiteral("b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                     "s = b.sheet_by_index(0)\n"
                     "for r in (1, 3, 5, 7):\n"
                     "    x = b.xf_list[s.cell_xf_index(r, 1)].border\n"
                     "    print(x.diag_down, x.diag_up, x.diag_line_style, b.colour_map.get(x.diag_colour_index))\n"),
      saved, QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("no python3-xlrd");
  EXPECT_EQ(*xlrd, QStringLiteral("0 0 0 (0, 0, 0)\n0 1 1 (255, 0, 0)\n1 0 1 (255, 0, 0)\n1 1 1 (255, 0, 0)\n"));
}

TEST(XLSPeerFiles, AFormulaReadsAnotherSheetsLocalName)
{
  // =defines!nr_to_a1 on the sheet Uses, the name local to the sheet defines
  // (make_libreoffice_local_names.sh beside it); LibreOffice and xlrd read "Test A1".
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadPeerXLS(PeerFixture(QStringLiteral("libreoffice_local_names.xls")));
  spreadSheet->FormulaController().Calculate();
  ThxSpreadSheetCell* cell = Table(*spreadSheet, 0)->GetCell(0, 0);
  ASSERT_TRUE(cell && cell->IsFormula());
  EXPECT_EQ(cell->DisplayText(), QStringLiteral("Test A1")) << cell->AsFormula()->AsText().toStdString();
}

TEST(XLSPeerFiles, HiddenNamesAreReadHiddenAndStayHiddenWhenSaved)
{
  // Apache POI's 29982.xls: Excel's hidden name of a custom view's filter over Plan1!$A$9:$K$153.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  std::unique_ptr<ThxCustomSpreadSheet> book = LoadPeerXLS(ReadFileBytes(corpus + QStringLiteral("/xls-poi/29982.xls")));
  const QString caption = QStringLiteral("Z_42949398_7BEB_496B_AC82_6B9CD934298F_.wvu.FilterData");
  const ThxSpreadSheetDefinedName* filter = book->DefinedNames().GetItemByName(caption, book->Sheet(0));
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->Hidden());
  EXPECT_EQ(filter->Reference(), QStringLiteral("=Plan1!$A$9:$K$153"));
  // Saved, the name reads back hidden, here and in xlrd.
  const QByteArray saved = SaveAsXLS(*book);
  std::unique_ptr<ThxCustomSpreadSheet> again = LoadPeerXLS(saved);
  const ThxSpreadSheetDefinedName* reread = again->DefinedNames().GetItemByName(caption, again->Sheet(0));
  ASSERT_NE(reread, nullptr);
  EXPECT_TRUE(reread->Hidden());
  const std::optional<QString> xlrd = RunPythonOnFile(
    QStringLiteral("xlrd"),
    QStringLiteral("b = xlrd.open_workbook(sys.argv[1])\n"
                   "print(sorted((n.name, n.hidden) for n in b.name_obj_list if not n.builtin))\n"),
    saved, QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("no python3-xlrd");
  EXPECT_EQ(xlrd->trimmed(), QStringLiteral("[('%1', 1)]").arg(caption));
}
