// Workbooks saved by LibreOffice Calc (corpus files whose docProps/app.xml names it): cell
// formatting, merges, row and column sizes and visibility, outline groups, the view and the page
// setup load as the parts of each file state them.
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace xlsxtest;

namespace {
std::unique_ptr<ThxCustomSpreadSheet> LoadCorpusFile(const char* AName)
{
  QFile file(CorpusDir() + QStringLiteral("/xlsx-poi/") + QString::fromLatin1(AName));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AName;
  return Load(file.readAll());
}

// Column widths in characters of the default font, converted as the reader must.
int WidthPixels(ThxCustomSpreadSheet& ASpreadSheet, double AWidth)
{
  ThxSpreadSheetExcelColumnWidthHelper helper;
  ThxSpreadSheetFontHandle* font = ASpreadSheet.CellStyles().Fonts().DefaultFont();
  hxFontDescription description;
  description.Family = font->Name();
  description.Size = font->Size();
  helper.SetFont(description);
  return helper.WidthToPixels(AWidth);
}
}  // namespace

// LibreOffice 5.1: fonts, fills, borders, number formats, alignment, merges, widths, heights,
// margins, paper and print options.
TEST(XLSXReaderLibreOffice, FormattingAndPageSetup)
{
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("no corpus");
  auto spreadSheet = LoadCorpusFile("60384.xlsx");
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  EXPECT_EQ(view->Caption(), QStringLiteral("Tarif"));
  EXPECT_EQ(view->GetCell(0, 0)->AsString(), QStringLiteral("Spezifische Parameter"));

  // Font 0 (Arial 10) is the workbook's default font.
  ThxSpreadSheetFontHandle* defaultFont = spreadSheet->CellStyles().Fonts().DefaultFont();
  EXPECT_EQ(defaultFont->Name(), QStringLiteral("Arial"));
  EXPECT_EQ(defaultFont->Size(), 10);
  // A1: xf 2, font 4 (Arial 12 bold).
  ThxSpreadSheetCellStyleHandle* a1 = view->GetCell(0, 0)->StyleHandle();
  EXPECT_EQ(a1->Font()->Size(), 12);
  EXPECT_TRUE(a1->Font()->Style().Contains(fsBold));
  // A2: xf 5, solid fill F2F2F2, thin borders all round, top-aligned, wrapped.
  ThxSpreadSheetCellStyleHandle* a2 = view->GetCell(1, 0)->StyleHandle();
  EXPECT_EQ(a2->Brush()->BackgroundColor(), TColor(0xF2F2F2));
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) EXPECT_EQ(a2->Borders()->BorderStyle(side), sscbsThin);
  EXPECT_EQ(a2->AlignVert(), ssavTop);
  EXPECT_TRUE(a2->States().Contains(csWordWrap));
  EXPECT_FALSE(a2->Font()->Style().Contains(fsBold));
  // B3: xf 9, the custom format "0.00" and the fill C6D9F1 (stored as BGR).
  ThxSpreadSheetCell* b3 = view->GetCell(2, 1);
  EXPECT_DOUBLE_EQ(b3->AsFloat(), 0.1);
  EXPECT_EQ(b3->StyleHandle()->DataFormat()->FormatCode(), QStringLiteral("0.00"));
  EXPECT_EQ(b3->StyleHandle()->Brush()->BackgroundColor(), TColor(0xF1D9C6));
  // A8: xf 16, left-aligned, the first cell of the merge A8:E8.
  EXPECT_EQ(view->GetCell(7, 0)->StyleHandle()->AlignHorz(), ssahLeft);
  ASSERT_EQ(view->MergedCells().Count(), 2);
  EXPECT_EQ(view->MergedCells().GetItem(0)->Area(), TRect(0, 7, 4, 7));
  EXPECT_EQ(view->MergedCells().GetItem(1)->Area(), TRect(0, 8, 4, 8));

  // Widths in characters; columns 14 to 1025 share one width.
  EXPECT_EQ(view->Columns().GetItem(0)->Size(), WidthPixels(*spreadSheet, 23.3520408163265));
  EXPECT_EQ(view->Columns().GetItem(1)->Size(), WidthPixels(*spreadSheet, 33.3418367346939));
  EXPECT_EQ(view->Columns().GetItem(20)->Size(), WidthPixels(*spreadSheet, 8.63775510204082));
  EXPECT_GT(view->Columns().GetItem(1)->Size(), view->Columns().GetItem(0)->Size());
  // Heights in points: 15.75 pt is 21 px, 13.15 pt rounds to 18 px.
  EXPECT_EQ(view->Rows().GetItem(0)->Size(), 21);
  EXPECT_EQ(view->Rows().GetItem(7)->Size(), 18);
  EXPECT_TRUE(view->Rows().GetItem(0)->Visible());

  EXPECT_EQ(view->Options().ZoomFactor(), 100);
  EXPECT_EQ(view->Options().GridLines(), bTrue);
  EXPECT_EQ(view->Selection().FocusedRow(), 0);
  EXPECT_EQ(view->Selection().FocusedColumn(), 0);
  EXPECT_EQ(view->FrozenRow(), -1);
  EXPECT_EQ(view->FrozenColumn(), -1);
  EXPECT_TRUE(spreadSheet->OptionsProtection().AllowChangeStructure());  // the empty workbookProtection locks nothing
  EXPECT_FALSE(view->OptionsProtection().Protected());
  EXPECT_EQ(view->Hyperlinks().Count(), 0);

  auto& print = view->OptionsPrint();
  EXPECT_DOUBLE_EQ(print.Page().Margins().Left(), 0.7);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Right(), 0.7);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Top(), 0.7875);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Bottom(), 0.7875);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Header(), 0.511805555555555);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Footer(), 0.511805555555555);
  EXPECT_EQ(print.Page().Paper().SizeID(), 9);  // A4
  EXPECT_EQ(print.Page().Orientation(), oppoPortrait);
  EXPECT_EQ(print.Page().Scale(), 100);
  EXPECT_EQ(print.Page().ScaleMode(), oppsmAdjustToScale);  // fitToPage="false"
  EXPECT_EQ(print.Printing().PageOrder(), opppDownThenOver);
  EXPECT_EQ(print.Printing().Copies(), 1u);
  EXPECT_EQ(print.Printing().BlackAndWhite(), bFalse);
  EXPECT_EQ(print.Source().Headers(), bFalse);
  EXPECT_EQ(print.Source().GridLines(), bFalse);
  EXPECT_TRUE(print.HeaderFooter().CommonHeader().CenterSection().isEmpty());
}

// LibreOffice 3.5: hidden, grouped rows of fixed height, zoom, header and footer texts and the
// first page number.
TEST(XLSXReaderLibreOffice, HiddenOutlinedRowsAndHeaders)
{
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("no corpus");
  auto spreadSheet = LoadCorpusFile("55640.xlsx");
  ASSERT_EQ(spreadSheet->SheetCount(), 3);
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  EXPECT_EQ(view->Options().ZoomFactor(), 72);
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(view->Rows().GetItem(row)->Visible());
    EXPECT_DOUBLE_EQ(view->GetCell(row, 0)->AsFloat(), row + 1);
  }
  EXPECT_TRUE(view->Rows().GetItem(4)->Visible());
  EXPECT_EQ(view->Rows().GetItem(4)->Size(), 16);  // 12.1 pt
  // outlineLevel 1, 2, 3, 3: nested groups; row 5 is in none.
  ThxSpreadSheetTableItemGroups& groups = view->Rows().Groups();
  ASSERT_NE(groups.Find(0), nullptr);
  EXPECT_EQ(groups.Find(0)->Level(), 0);
  EXPECT_EQ(groups.Find(1)->Level(), 1);
  EXPECT_EQ(groups.Find(2)->Level(), 2);
  EXPECT_EQ(groups.Find(3)->Level(), 2);
  EXPECT_EQ(groups.Find(4), nullptr);
  // Columns 1 to 1025 (Calc's last column, not the sheet's) get the width one by one.
  for (int column : {0, 1024}) {
    ASSERT_NE(view->Columns().GetItem(column), nullptr);
    EXPECT_EQ(view->Columns().GetItem(column)->Size(), WidthPixels(*spreadSheet, 11.6941176470588));
  }
  EXPECT_EQ(view->Columns().GetItem(1025), nullptr);

  auto& print = view->OptionsPrint();
  EXPECT_EQ(print.HeaderFooter().CommonHeader().CenterSection(), QStringLiteral("&\"Times New Roman,Standard\"&12&A"));
  EXPECT_EQ(print.HeaderFooter().CommonFooter().CenterSection(), QStringLiteral("&\"Times New Roman,Standard\"&12Seite &P"));
  EXPECT_TRUE(print.HeaderFooter().CommonHeader().LeftSection().isEmpty());
  EXPECT_FALSE(print.HeaderFooter().FirstPageHeader().Assigned());  // differentFirst="false"
  EXPECT_DOUBLE_EQ(print.Page().Margins().Left(), 0.7875);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Top(), 1.05277777777778);
  EXPECT_EQ(print.Page().FirstPageNumber(), 1u);  // useFirstPageNumber="true"
  EXPECT_EQ(print.Page().Paper().SizeID(), 9);
}

// A Calc file with hidden columns (width 0) between visible ones of set widths.
TEST(XLSXReaderLibreOffice, HiddenColumns)
{
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("no corpus");
  auto spreadSheet = LoadCorpusFile("clone_sheet.xlsx");
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  for (int column : {4, 10}) {
    SCOPED_TRACE(column);
    ASSERT_NE(view->Columns().GetItem(column), nullptr);
    EXPECT_FALSE(view->Columns().GetItem(column)->Visible());
  }
  for (int column : {3, 5, 7, 9, 11}) EXPECT_TRUE(view->Columns().GetItem(column)->Visible()) << column;
  EXPECT_EQ(view->Columns().GetItem(7)->Size(), WidthPixels(*spreadSheet, 6.25116279069767));
  EXPECT_EQ(view->Columns().GetItem(9)->Size(), WidthPixels(*spreadSheet, 6.50697674418605));
  EXPECT_LT(view->Columns().GetItem(7)->Size(), view->Columns().GetItem(3)->Size());
  EXPECT_EQ(view->Rows().GetItem(2)->Size(), 19);  // 14.25 pt
}
