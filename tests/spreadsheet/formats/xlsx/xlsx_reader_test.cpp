#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <gtest/gtest.h>

using namespace xlsxtest;

TEST(XLSXReader, CellValuesByType)
{
  Package package;
  package.SharedStrings = QByteArray("<sst ") + MainNs + "><si><t>shared</t></si><si><t xml:space=\"preserve\">   </t></si>"
                          "<si><t>A</t><r><rPr><b/></rPr><t>B</t></r></si><si><t/></si></sst>";
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"
    "<c r=\"D1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"E1\" t=\"str\"><v>text</v></c><c r=\"F1\" t=\"d\"><v>2020-01-02T12:00:00</v></c>"
    "<c t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"J1\" t=\"s\"><v>1</v></c><c r=\"K1\" t=\"s\"><v>2</v></c>"
    "<c r=\"L1\" t=\"s\"><v>9</v></c><c r=\"M1\"><v>abc</v></c><c r=\"N1\" t=\"s\"><v>3</v></c></row>"
    "<row><c><v>7</v></c></row>"));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  EXPECT_DOUBLE_EQ(view->GetCell(0, 0)->AsFloat(), 1.5);
  EXPECT_EQ(view->GetCell(0, 1)->AsString(), QStringLiteral("shared"));
  EXPECT_TRUE(view->GetCell(0, 2)->AsBoolean());
  EXPECT_EQ(view->GetCell(0, 3)->AsError(), ecDivByZero);
  EXPECT_EQ(view->GetCell(0, 4)->AsString(), QStringLiteral("text"));
  EXPECT_DOUBLE_EQ(view->GetCell(0, 5)->AsFloat(), 43832.5);  // dates load as dates
  EXPECT_EQ(view->GetCell(0, 6)->AsString(), QStringLiteral("inline"));  // a "c" without "r" follows its neighbour
  EXPECT_EQ(view->GetCell(0, 9)->AsString(), QStringLiteral("   "));  // blanks are kept
  ASSERT_TRUE(view->GetCell(0, 10)->IsFormattedSharedString());
  EXPECT_EQ(view->GetCell(0, 10)->AsString(), QStringLiteral("AB"));
  const auto* rich = static_cast<ThxSpreadSheetFormattedSharedString*>(view->GetCell(0, 10)->AsSharedString());
  ASSERT_EQ(rich->Runs().Count(), 1);
  EXPECT_EQ(rich->Runs().Items(0).StartIndex(), 2);
  EXPECT_TRUE(rich->Runs().Items(0).FontHandle()->Style().Contains(fsBold));
  EXPECT_TRUE(view->GetCell(0, 11)->IsEmpty());  // bad shared-string index: a warning, no value
  EXPECT_EQ(view->GetCell(0, 12)->AsString(), QStringLiteral("abc"));
  EXPECT_EQ(view->GetCell(0, 13)->AsString(), QString());  // an empty text stays empty
  EXPECT_DOUBLE_EQ(view->GetCell(1, 0)->AsFloat(), 7);  // a "row" without "r" is appended
}

TEST(XLSXReader, BadIndexesAreClearErrors)
{
  const struct {
    const char* Sheet;
    const char* Message;
  } cases[] = {
    {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "The \"XFE1\" column index is invalid"},
    {"<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>", "The \"1A\" column index is invalid"},
    {"<row r=\"1048577\"><c><v>1</v></c></row>", "The \"1048577\" row index is invalid"},
    {"<row r=\"1\"><c r=\"A1\" s=\"3\"><v>1</v></c></row>", "The \"3\" style index is invalid"},
    {"<row r=\"1\"><c r=\"A1\" t=\"n\"><v>x</v></c></row>", "'x' is not a valid floating point value"},
  };
  for (const auto& item : cases) {
    Package package;
    package.AddSheet(QStringLiteral("S"), Sheet(item.Sheet));
    EXPECT_EQ(Message([&] { Load(package.Build()); }), QString::fromUtf8(item.Message)) << item.Sheet;
  }
  Package columns;
  columns.AddSheet(QStringLiteral("S"), Sheet("", "<cols><col max=\"3\" width=\"5\"/></cols>"));
  EXPECT_EQ(Message([&] { Load(columns.Build()); }), QStringLiteral("The \"\" column index is invalid"));
  // With errors ignored, the bad column range and cell are passed over, never stored at -1.
  Package ignored;
  ignored.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>",
                                               "<cols><col max=\"3\" width=\"5\"/></cols>"));
  auto spreadSheet = Load(ignored.Build(), {ssmtError, ssmtWarning});
  EXPECT_EQ(Table(*spreadSheet, 0)->Columns().GetItem(-1), nullptr);
  EXPECT_DOUBLE_EQ(Table(*spreadSheet, 0)->GetCell(0, 1)->AsFloat(), 2);
}

TEST(XLSXReader, NoWorkbookIsUnsupported)
{
  hxMemoryStream stream;
  {
    ThxZIPStreamWriter zip(stream);
    zip.AddFile(QStringLiteral("hello.txt"), QByteArray("hi"));
    zip.Finish();
  }
  EXPECT_EQ(Message([&] { Load(stream.Data()); }), QStringLiteral("Unsupported document type"));
  EXPECT_FALSE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(stream));
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(""));
  hxMemoryStream good(package.Build());
  good.SetPosition(5);
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(good));
  EXPECT_EQ(good.Position(), 5);
  package.WorkbookContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
  hxMemoryStream templ(package.Build());
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLTXFormat>()->CanReadFromStream(templ));
  hxMemoryStream junk(QByteArray("PK\x03\x04 truncated"));
  EXPECT_FALSE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(junk));
}

TEST(XLSXReader, WorkbookPart)
{
  Package package;
  package.AddSheet(QStringLiteral("First"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  package.AddSheet(QStringLiteral("Second|veryHidden"), Sheet(""));
  package.AddSheet(QStringLiteral("Third|hidden"), Sheet(""));
  package.WorkbookBefore = "<workbookPr date1904=\"1\"/><workbookProtection lockStructure=\"1\" workbookPassword=\"CC3D\"/>"
                           "<bookViews><workbookView activeTab=\"1\"/></bookViews>";
  package.WorkbookExtra = "<definedNames><definedName name=\"Local\" localSheetId=\"1\">First!$A$1</definedName>"
                          "<definedName name=\"Lost\" localSheetId=\"7\">First!$A$1</definedName></definedNames>"
                          "<calcPr refMode=\"R1C1\" iterate=\"1\" iterateCount=\"7\"/>";
  auto spreadSheet = Load(package.Build());
  ASSERT_EQ(spreadSheet->SheetCount(), 3);
  EXPECT_TRUE(spreadSheet->Sheet(1)->Visible());  // very hidden reads as visible
  EXPECT_FALSE(spreadSheet->Sheet(2)->Visible());
  EXPECT_EQ(spreadSheet->ActiveSheetIndex(), 1);
  EXPECT_EQ(spreadSheet->OptionsView().DateTimeSystem(), dts1904);
  EXPECT_TRUE(spreadSheet->OptionsView().R1C1Reference());
  EXPECT_TRUE(spreadSheet->OptionsBehavior().IterativeCalculation());
  EXPECT_EQ(spreadSheet->OptionsBehavior().IterativeCalculationMaxCount(), 7);
  EXPECT_TRUE(spreadSheet->OptionsProtection().Protected());
  EXPECT_FALSE(spreadSheet->OptionsProtection().AllowChangeStructure());
  EXPECT_TRUE(spreadSheet->OptionsProtection().ProtectionInfo());
  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  EXPECT_NE(names.GetItemByName(QStringLiteral("Local"), spreadSheet->Sheet(1)), nullptr);
  EXPECT_NE(names.GetItemByName(QStringLiteral("Lost"), nullptr), nullptr);  // unknown sheet id: workbook scope

  Package badId;
  badId.AddSheet(QStringLiteral("S"), Sheet(""));
  badId.WorkbookExtra = "<sheets><sheet name=\"X\" sheetId=\"9\" r:id=\"rId99\"/></sheets>";
  EXPECT_EQ(Message([&] { Load(badId.Build()); }), QStringLiteral("The \"rId99\" relationship ID is invalid"));
}

TEST(XLSXReader, SheetSettings)
{
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\" ht=\"30\" customHeight=\"1\"/><row r=\"3\" hidden=\"1\"/>",
    "<sheetPr><outlinePr summaryBelow=\"0\"/><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
    "<sheetViews><sheetView tabSelected=\"1\" zoomScaleNormal=\"150\" showGridLines=\"0\" topLeftCell=\"C1\">"
    "<pane xSplit=\"2\" ySplit=\"1\" topLeftCell=\"E2\" activePane=\"bottomRight\" state=\"frozen\"/>"
    "<selection pane=\"bottomRight\" activeCell=\"F3\" sqref=\"F3 H4:I5\"/></sheetView></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"2\" max=\"3\" width=\"20\" customWidth=\"1\" hidden=\"1\"/></cols>",
    "<sheetProtection sheet=\"1\" objects=\"1\"/><mergeCells><mergeCell ref=\"A5:B6\"/></mergeCells>"
    "<hyperlinks><hyperlink ref=\"A1\" location=\"S!B2\" display=\"go\"/><hyperlink ref=\"A2\" r:id=\"rIdX\"/></hyperlinks>"
    "<printOptions gridLines=\"1\"/><pageMargins left=\"0.5\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.3\" footer=\"0.3\"/>"
    "<pageSetup paperSize=\"9\" orientation=\"landscape\" scale=\"80\"/>"
    "<headerFooter><oddHeader>&amp;LLeft&amp;RRight</oddHeader><firstHeader>&amp;Cignored</firstHeader></headerFooter>"
    "<rowBreaks><brk id=\"4\" man=\"1\"/><brk id=\"9\"/></rowBreaks>"));
  package.Parts.insert(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rIdX\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"http://example.com/\" "
                       "TargetMode=\"External\"/></Relationships>");
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  EXPECT_EQ(view->FrozenColumn(), 3);  // xSplit 2 under topLeftCell C1
  EXPECT_EQ(view->FrozenRow(), 0);
  EXPECT_EQ(view->Options().ZoomFactor(), 150);
  EXPECT_EQ(view->Options().GridLines(), bFalse);
  EXPECT_EQ(view->Selection().Count(), 2);
  EXPECT_EQ(view->Selection().FocusedRow(), 2);
  EXPECT_EQ(view->Selection().FocusedColumn(), 5);
  EXPECT_EQ(view->Rows().GetItem(0)->Size(), 40);
  EXPECT_FALSE(view->Rows().GetItem(2)->Visible());
  EXPECT_EQ(view->Rows().DefaultSize(), 20);
  ASSERT_NE(view->Columns().GetItem(1), nullptr);
  EXPECT_FALSE(view->Columns().GetItem(2)->Visible());
  EXPECT_EQ(view->Columns().GetItem(3), nullptr);
  EXPECT_TRUE(view->OptionsProtection().Protected());
  EXPECT_FALSE(view->OptionsProtection().AllowEditContainers());
  EXPECT_FALSE(view->OptionsProtection().AllowFormatCells());
  EXPECT_TRUE(view->OptionsProtection().AllowSort());
  EXPECT_EQ(view->MergedCells().Count(), 1);
  ASSERT_EQ(view->Hyperlinks().Count(), 2);
  EXPECT_EQ(view->Hyperlinks().GetItem(0)->ValueType(), hvtReference);
  EXPECT_EQ(view->Hyperlinks().GetItem(1)->Value(), QStringLiteral("http://example.com/"));
  auto& print = view->OptionsPrint();
  EXPECT_EQ(print.Source().GridLines(), bTrue);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Right(), 0.75);
  EXPECT_EQ(print.Page().Paper().SizeID(), 9);
  EXPECT_EQ(print.Page().Orientation(), oppoLandscape);
  EXPECT_EQ(print.Page().ScaleMode(), oppsmFitToPage);
  EXPECT_EQ(print.HeaderFooter().CommonHeader().LeftSection(), QStringLiteral("Left"));
  EXPECT_EQ(print.HeaderFooter().CommonHeader().RightSection(), QStringLiteral("Right"));
  EXPECT_FALSE(print.HeaderFooter().FirstPageHeader().Assigned());
  EXPECT_EQ(print.Pagination().RowPageBreaks(), ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks{4});
}

TEST(XLSXReader, SplitPaneIsNotTakenAsCounts)
{
  Package package;
  // A split 3000 twips (200 px) right of the left edge: with 64-pixel columns it lies in column D.
  package.AddSheet(QStringLiteral("S"), Sheet("", "<sheetViews><sheetView><pane xSplit=\"3000\" ySplit=\"0\"/></sheetView></sheetViews>"
                                                  "<sheetFormatPr defaultColWidth=\"8.43\"/>"));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  EXPECT_GE(view->FrozenColumn(), 1);
  EXPECT_LE(view->FrozenColumn(), 4);
  EXPECT_EQ(view->FrozenRow(), -1);
}

TEST(XLSXReader, FormulaQueue)
{
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\"><c r=\"A1\"><f>B1+$C$1</f><v>3</v></c><c r=\"B1\"><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>5</v></c></row>"
    "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" ref=\"A3:A4\" si=\"0\">SUM(B3:C3)*\"B3\"&amp;Sheet2!A1</f><v>8</v></c></row>"
    "<row r=\"4\"><c r=\"A4\"><f t=\"shared\" si=\"0\"/><v>9</v></c></row>"));
  QStringList formulas;
  auto spreadSheet = Load(package.Build(), {ssmtWarning}, &formulas);
  EXPECT_EQ(formulas, (QStringList{QStringLiteral("0:A1 =B1+$C$1"), QStringLiteral("0:A3 =SUM(B3:C3)*\"B3\"&Sheet2!A1"),
                                   QStringLiteral("0:A2 =SUM(B2:C2)*\"B3\"&Sheet2!#REF!"),
                                   QStringLiteral("0:A4 =SUM(B4:C4)*\"B3\"&Sheet2!A2")}));
  // Without a parsed formula the stored result stays.
  ThxSpreadSheetCell* cell = Table(*spreadSheet, 0)->GetCell(0, 0);
  if (!cell->IsFormula()) EXPECT_DOUBLE_EQ(cell->AsFloat(), 3);
}

TEST(XLSXReader, ShiftFormulaTable)
{
  const struct {
    const char* Text;
    int Rows, Columns;
    const char* Result;
  } cases[] = {
    {"=A1+$A$1+A$1+$A1", 1, 1, "=B2+$A$1+B$1+$A2"},
    {"=LOG10(A1)+ATAN2(1,2)", 2, 0, "=LOG10(A3)+ATAN2(1,2)"},
    {"='My A1'!B2&\"C3\"", 1, 0, "='My A1'!B3&\"C3\""},
    {"=SUM(A:A)+SUM(1:2)", 1, 1, "=SUM(B:B)+SUM(2:3)"},
    {"=A1", -1, 0, "=#REF!"},
    {"=Table1[Col A1]+_xlfn.STDEV.S(A1:B2)", 0, 1, "=Table1[Col A1]+_xlfn.STDEV.S(B1:C2)"},
  };
  for (const auto& item : cases)
    EXPECT_EQ(ThxXLSXFormulaAsTextInfoList::ShiftFormula(QString::fromUtf8(item.Text), item.Rows, item.Columns), QString::fromUtf8(item.Result))
      << item.Text;
}
