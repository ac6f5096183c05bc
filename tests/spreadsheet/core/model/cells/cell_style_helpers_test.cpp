// The sheet-wide cell helpers: the style of a position without a cell, the distinct styles of an
// area, the cells and items an area needs before styles are written, merged-area styles over
// whole columns, the selection kept around a paste and free expressions evaluated against a sheet.
#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"
#include "spreadsheet/core/model/cells/spreadsheet_fake_cell_style.h"
#include "spreadsheet/core/model/cells/spreadsheet_table_view_enum_cell_styles_helper.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_expression.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace {

class CellHelpers : public ::testing::Test, public TGridFixture {
protected:
  ThxSpreadSheetCellStyles& Styles() const { return SpreadSheet->CellStyles(); }
  void Fill(ThxSpreadSheetCellStyle& AStyle, TColor AColor) const { AStyle.Brush().SetBackgroundColor(AColor); }
  void Text(int ARow, int AColumn, const QString& AText) const { Sheet().CreateCell(ARow, AColumn)->SetAsString(AText); }
};

// --- Fake cell style ---------------------------------------------------------------------------

TEST_F(CellHelpers, FakeCellStyleTakesItsItemsAndSharesBordersWithItsNeighbours)
{
  Fill(Sheet().Columns().CreateItem(1)->Style(), 0x0000FF);  // column B filled
  Sheet().CreateCell(1, 3)->Style().Borders(bBottom).SetStyle(sscbsThick);  // D2 thick bottom
  Sheet().CreateCell(3, 4)->Style().Borders(bLeft).SetStyle(sscbsDashed);   // E4 dashed left

  ThxSpreadSheetFakeCellStyle fake(&Sheet());
  fake.Calculate(2, 1);  // B3: the column's fill; a fill turns default grid lines off
  EXPECT_EQ(fake.Handle()->Brush()->BackgroundColor(), TColor(0x0000FF));
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) EXPECT_EQ(fake.Handle()->Borders()->BorderStyle(side), sscbsNone) << side;

  fake.Calculate(2, 3);  // D3: the thick edge of D2 above
  EXPECT_EQ(fake.Handle()->Borders()->BorderStyle(bTop), sscbsThick);
  EXPECT_EQ(fake.Handle()->Borders()->BorderStyle(bLeft), sscbsDefault);  // C3: no fill on either side
  fake.Calculate(3, 3);  // D4: E4's dashed left side is its right side
  EXPECT_EQ(fake.Handle()->Borders()->BorderStyle(bRight), sscbsDashed);
  EXPECT_EQ(fake.Handle()->Borders()->BorderStyle(bTop), sscbsDefault);

  fake.Calculate(0, 10);  // K1: nothing outside the sheet is asked
  EXPECT_TRUE(fake.IsDefault());
  EXPECT_EQ(Sheet().GetCell(2, 1), nullptr);  // no cell was made
}

// --- Style enumeration -------------------------------------------------------------------------

struct TReport {
  const ThxSpreadSheetCellStyleHandle* Style;
  int Row;
  int Column;
  TColor Fill = clDefault;  // read during the call: a calculated style lives only that long
  bool operator==(const TReport& A) const { return std::tie(Style, Row, Column) == std::tie(A.Style, A.Row, A.Column); }
};

std::vector<TReport> Enumerate(ThxSpreadSheetTableView& AView, const TRect& AArea, bool AEnumDefaultStyles)
{
  ThxSpreadSheetTableViewEnumCellStylesHelper helper(&AView);
  helper.SetEnumDefaultStyles(AEnumDefaultStyles);
  std::vector<TReport> result;
  helper.ProcessArea(AArea, [&](const ThxSpreadSheetCellStyleHandle* AStyle, int ARow, const TRect&, int AColumn) {
    result.push_back({AStyle, ARow, AColumn, AStyle->Brush()->BackgroundColor()});
  });
  return result;
}

TEST_F(CellHelpers, EnumerationReportsCellsAndTheItemsOfWholeColumnsAndSheets)
{
  ThxSpreadSheetCell* b2 = Sheet().CreateCell(1, 1);
  Fill(b2->Style(), 0x00FF00);
  ThxSpreadSheetTableColumn* d = Sheet().Columns().CreateItem(3);
  Fill(d->Style(), 0xFF0000);
  ThxSpreadSheetTableRow* row6 = Sheet().Rows().CreateItem(5);
  Fill(row6->Style(), 0x0000FF);
  Sheet().Pack();  // drops the empty cell made where row 6 crosses column D
  ThxSpreadSheetCellStyleHandle* defaultStyle = Styles().DefaultStyle();
  ThxSpreadSheetTableColumn* b = Sheet().Columns().GetItem(1);  // made with the cell

  // A plain area: the cells only.
  EXPECT_EQ(Enumerate(Sheet(), TRect(0, 0, 3, 3), false), (std::vector<TReport>{{b2->StyleHandle(), 1, 1}}));
  // Whole columns B:D: the column items, then the cells.
  const TRect columnsBD(1, 0, 3, hxSpreadSheetMaxRowIndex);
  EXPECT_EQ(Enumerate(Sheet(), columnsBD, false),
            (std::vector<TReport>{{defaultStyle, -1, 1}, {d->StyleHandle(), -1, 3}, {b2->StyleHandle(), 1, 1}}));
  ASSERT_NE(b, nullptr);
  // The whole sheet: the default style, every column and row item, the cells.
  EXPECT_EQ(Enumerate(Sheet(), hxSpreadSheetEntireSheetArea(), false),
            (std::vector<TReport>{{SpreadSheet->DefaultCellStyle().Handle(), -1, -1},
                                  {defaultStyle, -1, 1},
                                  {d->StyleHandle(), -1, 3},
                                  {defaultStyle, 1, -1},
                                  {row6->StyleHandle(), 5, -1},
                                  {b2->StyleHandle(), 1, 1}}));
}

TEST_F(CellHelpers, EnumerationOfDefaultStylesReportsEachRowAndColumnPairOnce)
{
  // Row 6 is blue; columns D and F are red (one pooled style); no cell at their crossings.
  Fill(Sheet().Columns().CreateItem(3)->Style(), 0xFF0000);
  Fill(Sheet().Columns().CreateItem(5)->Style(), 0xFF0000);
  ThxSpreadSheetTableRow* row6 = Sheet().Rows().CreateItem(5);
  Fill(row6->Style(), 0x0000FF);
  const ThxSpreadSheetCellStyleHandle* red = Sheet().Columns().GetItem(3)->StyleHandle();
  ASSERT_EQ(red, Sheet().Columns().GetItem(5)->StyleHandle());
  Sheet().Pack();  // the crossing cells add nothing to their row's style
  ASSERT_EQ(Sheet().GetCell(5, 3), nullptr);

  for (const TRect& area : {hxSpreadSheetEntireSheetArea(), TRect(0, 0, 9, 9)}) {
    const std::vector<TReport> reports = Enumerate(Sheet(), area, true);
    std::vector<TReport> crossings;
    for (const TReport& report : reports)
      if (report.Row >= 0 && report.Column >= 0) crossings.push_back(report);
    // One crossing for the one (blue, red) pair, styled as the row makes it.
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_EQ(crossings[0].Row, 5);
    EXPECT_EQ(crossings[0].Column, 3);
    EXPECT_EQ(crossings[0].Fill, TColor(0x0000FF));
    // Row 6 has uncovered columns, other rows have no item: the row, the red columns and the
    // default style all appear; no style appears twice as a row-less or column-less report.
    std::set<std::pair<const ThxSpreadSheetCellStyleHandle*, bool>> seen;
    bool hasRow = false, hasRed = false, hasDefault = false;
    for (const TReport& report : reports) {
      if (report.Row >= 0 && report.Column >= 0) continue;
      hasRow |= report.Style == row6->StyleHandle();
      hasRed |= report.Style == red;
      hasDefault |= report.Style == SpreadSheet->DefaultCellStyle().Handle();
      if (!hxSpreadSheetIsEntireSheet(area)) {
        EXPECT_TRUE(seen.insert({report.Style, report.Row < 0}).second);
      }
    }
    EXPECT_TRUE(hasRow && hasRed && hasDefault);
  }
  EXPECT_EQ(Sheet().GetCell(5, 3), nullptr);
}

TEST_F(CellHelpers, PrepareToSaveMakesWhatTheAreaNeeds)
{
  ThxSpreadSheetTableViewEnumCellStylesHelper helper(&Sheet());
  helper.PrepareToSave(TRect(2, 2, 1, 1));  // B2:C3, corners in any order
  for (int row = 1; row <= 2; ++row)
    for (int column = 1; column <= 2; ++column) EXPECT_NE(Sheet().GetCell(row, column), nullptr) << row << column;
  EXPECT_EQ(Sheet().Rows().Count(), 2);

  helper.PrepareToSave(TRect(4, 0, 5, hxSpreadSheetMaxRowIndex));  // E:F
  EXPECT_NE(Sheet().Columns().GetItem(4), nullptr);
  EXPECT_NE(Sheet().Columns().GetItem(5), nullptr);
  helper.PrepareToSave(TRect(0, 7, hxSpreadSheetMaxColumnIndex, 8));  // rows 8:9
  EXPECT_NE(Sheet().Rows().GetItem(7), nullptr);
  EXPECT_NE(Sheet().Rows().GetItem(8), nullptr);
  EXPECT_EQ(Sheet().Rows().Count(), 4);
  helper.PrepareToSave(hxSpreadSheetEntireSheetArea());
  EXPECT_EQ(Sheet().Rows().Count(), 4);
  EXPECT_EQ(Sheet().Columns().Count(), 4);
}

// --- Merged areas ------------------------------------------------------------------------------

TEST_F(CellHelpers, MergingWholeColumnsStylesTheColumnItems)
{
  ThxSpreadSheetCell* b1 = Sheet().CreateCell(0, 1);
  b1->SetAsString(QStringLiteral("x"));
  Fill(b1->Style(), 0x00FF00);
  for (int column = 1; column <= 2; ++column) {
    ThxSpreadSheetCellStyle& style = Sheet().Columns().CreateItem(column)->Style();
    style.Borders(bLeft).SetStyle(sscbsThin);
    style.Borders(bRight).SetStyle(sscbsThin);
  }
  Sheet().MergedCells().Add(TRect(1, 0, 2, hxSpreadSheetMaxRowIndex));  // B:C
  const ThxSpreadSheetCellStyleHandle* b = Sheet().Columns().GetItem(1)->StyleHandle();
  const ThxSpreadSheetCellStyleHandle* c = Sheet().Columns().GetItem(2)->StyleHandle();
  EXPECT_EQ(b->Brush()->BackgroundColor(), TColor(0x00FF00));
  EXPECT_EQ(c->Brush()->BackgroundColor(), TColor(0x00FF00));
  // The pattern cell B1 has no borders of its own: the column edges disagree with it.
  EXPECT_EQ(b->Borders()->BorderStyle(bRight), sscbsDefault);
  EXPECT_EQ(c->Borders()->BorderStyle(bLeft), sscbsDefault);
  EXPECT_EQ(Sheet().GetCell(0, 1)->AsString(), QStringLiteral("x"));
}

TEST_F(CellHelpers, MergingAPlainAreaKeepsTheEdgeEveryCellAgreesOn)
{
  for (int row = 0; row <= 1; ++row) Sheet().CreateCell(row, 0)->Style().Borders(bLeft).SetStyle(sscbsMedium);
  Sheet().CreateCell(0, 1)->Style().Borders(bRight).SetStyle(sscbsThin);  // B2 has none
  Sheet().MergedCells().Add(TRect(0, 0, 1, 1));
  EXPECT_EQ(Sheet().GetCell(1, 0)->StyleHandle()->Borders()->BorderStyle(bLeft), sscbsMedium);
  EXPECT_EQ(Sheet().GetCell(1, 1)->StyleHandle()->Borders()->BorderStyle(bLeft), sscbsDefault);  // inner side
  EXPECT_EQ(Sheet().GetCell(0, 1)->StyleHandle()->Borders()->BorderStyle(bRight), sscbsDefault);
}

// --- Selection ---------------------------------------------------------------------------------

TEST_F(CellHelpers, SelectionComesBackAfterAPaste)
{
  ThxSpreadSheetTableViewSelection& selection = Sheet().Selection();
  selection.Add(TRect(1, 1, 2, 3));
  selection.Add(TRect(5, 5, 6, 6), Qt::ControlModifier, 6, 6);
  ThxSpreadSheetStoredSelection stored;
  hxSpreadSheetStoreSelection(&Sheet(), stored);
  selection.SelectCell(20, 20);
  hxSpreadSheetRestoreSelection(&Sheet(), stored);
  EXPECT_EQ(selection.ToRectList(), (std::vector<TRect>{TRect(1, 1, 2, 3), TRect(5, 5, 6, 6)}));
  EXPECT_EQ(selection.FocusedRow(), 6);
  EXPECT_EQ(selection.FocusedColumn(), 6);
}

// --- Expressions -------------------------------------------------------------------------------

TEST_F(CellHelpers, EvaluateExpression)
{
  if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
  for (int row = 0; row < 3; ++row) Sheet().CreateCell(row, 0)->SetAsInteger(row + 1);
  Sheet().CreateCell(3, 0)->SetText(QStringLiteral("=A1*10"));
  const int formulas = SpreadSheet->FormulaController().FormulaCount();

  struct TCase { const char* Text; double Expected; };
  const TCase values[] = {{"=1+2", 3}, {"SUM(A1:A3)", 6}, {" =SUM(A1:A3)*2 ", 12}, {"=A4+1", 11}};
  for (const TCase& c : values) {
    const Variant result = SpreadSheet->EvaluateExpression(QString::fromLatin1(c.Text));
    ASSERT_TRUE(result.IsNumeric()) << c.Text;
    EXPECT_DOUBLE_EQ(result.ToDouble(), c.Expected) << c.Text;
  }
  for (const char* text : {"=1+", "=SUM(", "", "=1/0", "=NoSuchName"})
    EXPECT_TRUE(SpreadSheet->EvaluateExpression(QString::fromLatin1(text)).IsNull()) << text;

  // Another sheet's cells, and the workbook's formulas are neither added to nor changed.
  auto* other = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Other")));
  other->CreateCell(0, 0)->SetAsInteger(40);
  EXPECT_DOUBLE_EQ(SpreadSheet->EvaluateExpression(QStringLiteral("=A1+2"), other).ToDouble(), 42);
  EXPECT_EQ(SpreadSheet->FormulaController().FormulaCount(), formulas);
  EXPECT_EQ(Sheet().GetCell(3, 0)->DisplayText(), QStringLiteral("10"));

  ThxSpreadSheetExpression expression(&Sheet());
  EXPECT_FALSE(expression.Calculate(QStringLiteral("=1+")));
  EXPECT_TRUE(expression.Calculate(QStringLiteral("=A2*3")));
  EXPECT_DOUBLE_EQ(expression.ActualValue().ToDouble(), 6);
}

}  // namespace
