// The compact cell store: what the setters leave on a cell, and rows of many cells made, freed and
// made again in any order.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"

#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class CellStore : public ::testing::Test, public TGridFixture {};

TEST_F(CellStore, DefaultNumberFormatLeavesNoStyleObjectBehind)
{
  // A cell that never had a style object is back to the plain handle after the format change.
  ThxSpreadSheetCell* amount = Sheet().CreateCell(0, 0);
  amount->SetAsCurrency(Currency::FromDouble(2.25));
  EXPECT_FALSE(amount->HasStyleObject());
  EXPECT_EQ(amount->StyleHandle()->DataFormat()->FormatCodeID(), 7);
  ThxSpreadSheetCell* date = Sheet().CreateCell(1, 0);
  date->SetAsDateTime(45000.25);
  EXPECT_FALSE(date->HasStyleObject());
  EXPECT_TRUE(date->StyleHandle()->DataFormat()->IsDateTime());
  // A cell whose style object exists keeps it, with what was set on it.
  ThxSpreadSheetCell* styled = Sheet().CreateCell(2, 0);
  styled->Style().Font().SetStyle({fsBold});
  styled->SetAsCurrency(Currency::FromDouble(3));
  ASSERT_TRUE(styled->HasStyleObject());
  EXPECT_EQ(styled->Style().DataFormat().FormatCodeID(), 7);
  EXPECT_TRUE(styled->StyleHandle()->Font()->Style().Contains(fsBold));
  // A cell with a cached display value shows the new value in the new format.
  ThxSpreadSheetCell* shown = Sheet().CreateCell(3, 0);
  shown->SetAsFloat(1);
  EXPECT_EQ(shown->DisplayText(), QStringLiteral("1"));
  shown->SetAsCurrency(Currency::FromDouble(4));
  EXPECT_FALSE(shown->HasStyleObject());
  EXPECT_EQ(shown->StyleHandle()->DataFormat()->FormatCodeID(), 7);
  EXPECT_TRUE(shown->DisplayText().contains(QLatin1Char('4'))) << shown->DisplayText().toStdString();
}

// Rows filled out of order, thinned and filled again keep their cells in column order and every
// value where it was put.
TEST_F(CellStore, CellsMadeInAnyOrderWalkInColumnOrder)
{
  constexpr int Columns = 3000;
  auto fill = [&](int ARow, int AColumn) { Sheet().CreateCell(ARow, AColumn)->SetAsFloat(ARow * 10000 + AColumn); };
  for (int c = 0; c < Columns; ++c) fill(0, c);                    // appended
  for (int c = Columns; c-- > 0;) fill(2, c);                      // prepended
  for (int c = 0; c < Columns; c += 2) fill(1, c);                 // evens, then odds in between
  for (int c = Columns - 1; c > 0; c -= 2) fill(1, c);
  Sheet().ClearCells(TRect(100, 0, 1999, 2), {ccoValues, ccoStyles, ccoFreeCellInstances});
  for (int c = 1999; c >= 1000; --c) fill(1, c);                   // a band made again
  for (int r = 0; r < 3; ++r) {
    const ThxSpreadSheetTableRow* row = Sheet().Rows().GetItem(r);
    ASSERT_NE(row, nullptr);
    std::vector<int> columns;
    for (const ThxSpreadSheetCell* cell = row->FirstCell(); cell; cell = cell->Next()) {
      EXPECT_EQ(cell->AsFloat(), r * 10000 + cell->ColumnIndex());
      EXPECT_EQ(cell->Row(), row);
      columns.push_back(cell->ColumnIndex());
    }
    std::vector<int> expected;
    for (int c = 0; c < Columns; ++c)
      if (c < 100 || c >= 2000 || (r == 1 && c >= 1000)) expected.push_back(c);
    EXPECT_EQ(columns, expected) << "row " << r;
    std::vector<int> backwards;
    for (const ThxSpreadSheetCell* cell = row->LastCell(); cell; cell = cell->Prev()) backwards.push_back(cell->ColumnIndex());
    EXPECT_TRUE(std::equal(backwards.rbegin(), backwards.rend(), expected.begin(), expected.end())) << "row " << r;
  }
  EXPECT_EQ(Sheet().GetCell(0, 100), nullptr);
  EXPECT_EQ(Sheet().GetCell(1, 1500)->AsFloat(), 11500);
}

TEST_F(CellStore, ARowGivenItsRoomTakesCellsInAnyNumberAndOrder)
{
  // A reader reserves a row's cells, then makes them in column order; the row takes more than it
  // reserved, a cell made again is the same one, and cells before and between still go in place.
  ThxSpreadSheetTableRow* row = Sheet().Rows().CreateItem(4);
  row->ReserveCells(3);
  for (int c : {2, 3, 5, 9}) row->CreateCell(c)->SetAsFloat(c);
  ThxSpreadSheetCell* again = row->CreateCell(5);
  EXPECT_EQ(again, Sheet().GetCell(4, 5));
  EXPECT_EQ(again->AsFloat(), 5);
  row->ReserveCells(-1);
  row->ReserveCells(1 << 30);  // clamped to the columns of a sheet
  for (int c : {0, 7, 9}) row->CreateCell(c)->SetAsFloat(c);
  std::vector<int> columns;
  for (const ThxSpreadSheetCell* cell = row->FirstCell(); cell; cell = cell->Next()) {
    EXPECT_EQ(cell->AsFloat(), cell->ColumnIndex());
    EXPECT_NE(Sheet().Columns().GetItem(cell->ColumnIndex()), nullptr);
    columns.push_back(cell->ColumnIndex());
  }
  EXPECT_EQ(columns, (std::vector<int>{0, 2, 3, 5, 7, 9}));
}

// A reader makes a cell with its style and value in one step: the cell, the row, the view and the
// formulas end as making the cell, setting its style and then its value leaves them, while cells
// are read and otherwise, for a new cell and for one that is there already.
TEST_F(CellStore, ACellMadeWithItsStyleAndValueEndsAsMakingItAndSettingThem)
{
  TGridFixture other;
  auto prepare = [](TGridFixture& AGrid) {
    ThxSpreadSheetCell* model = AGrid.Sheet().CreateCell(40, 0);
    model->Style().Font().SetStyle(TFontStyles{fsBold});
    // A row style the plain path works out for a new cell first, a formula that reads the cells.
    AGrid.Sheet().Rows().CreateItem(7)->Style().Brush().SetBackgroundColor(clRed);
    AGrid.Sheet().CreateCell(41, 0)->SetText(QStringLiteral("=SUM(A1:J20)"));
    AGrid.SpreadSheet->FormulaController().Calculate();
    return model->StyleHandle();
  };
  ThxSpreadSheetCellStyleHandle* bold = prepare(*this);
  ThxSpreadSheetCellStyleHandle* otherBold = prepare(other);
  const Ref<ThxSpreadSheetSharedString> text = SpreadSheet->StringTable().Add(QStringLiteral("north"));
  const Ref<ThxSpreadSheetSharedString> otherText = other.SpreadSheet->StringTable().Add(QStringLiteral("north"));
  enum TValue { vNone, vNumber, vString };
  double sum = 0;
  for (const bool reading : {true, false})
    // Rows 3 and 7 are new while reading and there already after; 11 and 12 are new.
    for (const int row : {3, 7, reading ? 11 : 12})
      for (const int column : {2, 5, 8}) {
        const TValue value = column == 2 ? vNone : column == 5 ? vNumber : vString;
        // An existing cell of column 5 keeps its style.
        const bool styled = column != 5 || !Sheet().GetCell(row, column);
        if (value == vNumber && !Sheet().GetCell(row, column)) sum += row * 1.5;
        if (reading) SpreadSheet->IncludeState(sssReadingCells);
        if (reading) other.SpreadSheet->IncludeState(sssReadingCells);
        ThxSpreadSheetTableRow* rowItem = static_cast<ThxSpreadSheetTableRow*>(Sheet().Rows().CreateItem(row));
        ThxSpreadSheetCell* made = value == vNone     ? rowItem->CreateCell(column, styled ? bold : nullptr)
                                   : value == vNumber ? Sheet().CreateCell(row, column, styled ? bold : nullptr, row * 1.5)
                                                      : Sheet().CreateCell(row, column, styled ? bold : nullptr, text.Get());
        ThxSpreadSheetCell* plain = other.Sheet().CreateCell(row, column);
        if (styled) plain->SetStyleHandle(otherBold);
        if (value == vNumber) plain->SetAsFloat(row * 1.5);
        if (value == vString) plain->SetAsSharedString(otherText.Get());
        SpreadSheet->ExcludeState(sssReadingCells);
        other.SpreadSheet->ExcludeState(sssReadingCells);
        const auto where = ::testing::Message() << (reading ? "reading " : "") << row << "," << column;
        EXPECT_EQ(made, Sheet().GetCell(row, column)) << where;
        EXPECT_EQ(made->DataType(), plain->DataType()) << where;
        EXPECT_EQ(made->AsVariant(), plain->AsVariant()) << where;
        EXPECT_EQ(made->StyleHandle()->Font()->Style(), plain->StyleHandle()->Font()->Style()) << where;
        EXPECT_EQ(made->StyleHandle()->Brush()->BackgroundColor(), plain->StyleHandle()->Brush()->BackgroundColor()) << where;
        EXPECT_EQ(made->StyleHandle() == bold, plain->StyleHandle() == otherBold) << where;
        EXPECT_EQ(made->StyleHandle()->RefCount(), plain->StyleHandle()->RefCount()) << where;
        EXPECT_EQ(text->RefCount(), otherText->RefCount()) << where;
        EXPECT_EQ(rowItem->BestFitIsDirty(), static_cast<ThxSpreadSheetTableRow*>(other.Sheet().Rows().GetItem(row))->BestFitIsDirty()) << where;
        EXPECT_EQ(Sheet().Changes(), other.Sheet().Changes()) << where;
        // The formula over the cells sees the new values in both.
        SpreadSheet->FormulaController().Calculate();
        other.SpreadSheet->FormulaController().Calculate();
        EXPECT_EQ(Sheet().GetCell(41, 0)->AsVariant(), other.Sheet().GetCell(41, 0)->AsVariant()) << where;
        EXPECT_EQ(Sheet().GetCell(41, 0)->AsFloat(), sum) << where;
      }
}

// A reader's run of number cells made at once ends as making them one by one with their styles
// and values: the cells, the style counts, the rows' best fit, the view's changes and the formula
// over them. Outside reading, or over a cell the row has, the run makes nothing.
// A run of ACount number cells from column AFirst on, as a reader gives it to AddReadCells.
bool AddReadNumbers(ThxSpreadSheetTableRow* ARow, int AFirst, int ACount, ThxSpreadSheetCellStyleHandle* const* AStyles,
                    const double* AValues)
{
  std::vector<ThxSpreadSheetTableRow::TReadCell> cells(static_cast<std::size_t>(ACount));
  for (int i = 0; i < ACount; ++i) {
    ThxSpreadSheetTableRow::TReadCell& cell = cells[std::size_t(i)];
    cell.Column = AFirst + i;
    cell.Style = AStyles[i];
    cell.Data.Int64 = 0;
    cell.Data.Float = AValues[i];
  }
  return ARow->AddReadCells(cells.data(), ACount);
}

TEST_F(CellStore, ARunOfReadCellsEndsAsMakingThemOneByOne)
{
  TGridFixture other;
  auto prepare = [](TGridFixture& AGrid) {
    ThxSpreadSheetCell* model = AGrid.Sheet().CreateCell(40, 0);
    model->Style().Font().SetStyle(TFontStyles{fsBold});
    AGrid.Sheet().CreateCell(41, 0)->SetText(QStringLiteral("=SUM(A1:J20)"));
    AGrid.Sheet().Rows().CreateItem(9)->SetSize(40);
    AGrid.SpreadSheet->FormulaController().Calculate();
    return model->StyleHandle();
  };
  ThxSpreadSheetCellStyleHandle* bold = prepare(*this);
  ThxSpreadSheetCellStyleHandle* otherBold = prepare(other);
  struct TCase {
    int Row, First;
    bool Styled;  // the second cell bold, else every cell plain
  };
  // A new row, a row of cells before the run, a row of its own size.
  const TCase cases[] = {{3, 2, true}, {3, 6, false}, {9, 0, true}, {12, 1, false}};
  for (const TCase& c : cases) {
    const auto where = ::testing::Message() << c.Row << "," << c.First;
    ThxSpreadSheetCellStyleHandle* styles[] = {nullptr, c.Styled ? bold : nullptr, SpreadSheet->CellStyles().DefaultStyle()};
    const double values[] = {c.Row + 0.5, -2.0 * c.First, 1e300};
    SpreadSheet->IncludeState(sssReadingCells);
    other.SpreadSheet->IncludeState(sssReadingCells);
    ThxSpreadSheetTableRow* row = Sheet().Rows().CreateItem(c.Row);
    EXPECT_TRUE(AddReadNumbers(row, c.First, 3, styles, values)) << where;
    for (int i = 0; i < 3; ++i)
      other.Sheet().CreateCell(c.Row, c.First + i, i == 1 && c.Styled ? otherBold : nullptr, values[i]);
    SpreadSheet->ExcludeState(sssReadingCells);
    other.SpreadSheet->ExcludeState(sssReadingCells);
    for (int i = 0; i < 3; ++i) {
      const ThxSpreadSheetCell* made = Sheet().GetCell(c.Row, c.First + i);
      const ThxSpreadSheetCell* plain = other.Sheet().GetCell(c.Row, c.First + i);
      ASSERT_NE(made, nullptr) << where << " cell " << i;
      EXPECT_EQ(made->DataType(), plain->DataType()) << where;
      EXPECT_EQ(made->AsFloat(), values[i]) << where;
      EXPECT_EQ(made->StyleHandle() == bold, plain->StyleHandle() == otherBold) << where;
      EXPECT_EQ(made->StyleHandle()->RefCount(), plain->StyleHandle()->RefCount()) << where;
      EXPECT_NE(Sheet().Columns().GetItem(c.First + i), nullptr) << where;
    }
    EXPECT_EQ(row->BestFitIsDirty(), other.Sheet().Rows().CreateItem(c.Row)->BestFitIsDirty()) << where;
    EXPECT_EQ(Sheet().Changes(), other.Sheet().Changes()) << where;
    SpreadSheet->FormulaController().Calculate();
    other.SpreadSheet->FormulaController().Calculate();
    EXPECT_EQ(Sheet().GetCell(41, 0)->AsVariant(), other.Sheet().GetCell(41, 0)->AsVariant()) << where;
  }
  // Refused: outside reading, and a run that starts at or before a cell of the row.
  const double values[] = {1, 2};
  ThxSpreadSheetCellStyleHandle* styles[] = {nullptr, nullptr};
  ThxSpreadSheetTableRow* row = Sheet().Rows().CreateItem(3);
  EXPECT_FALSE(AddReadNumbers(row, 20, 2, styles, values));
  SpreadSheet->IncludeState(sssReadingCells);
  EXPECT_FALSE(AddReadNumbers(row, 8, 2, styles, values));
  EXPECT_FALSE(AddReadNumbers(row, 7, 2, styles, values));
  SpreadSheet->ExcludeState(sssReadingCells);
  EXPECT_EQ(Sheet().GetCell(3, 20), nullptr);
  EXPECT_EQ(Sheet().GetCell(3, 9), nullptr);
  EXPECT_EQ(Sheet().GetCell(3, 8)->AsFloat(), 1e300);
}

// A new cell takes the edges its neighbours turn towards it, wherever it lands in the row and
// column lists: between two cells and two rows, at the end of both, before the first.
TEST_F(CellStore, NewCellTakesTheEdgesItsNeighboursFaceItWith)
{
  struct TCase {
    int Row, Column;
    ThxSpreadSheetCellBorderStyle Left, Top, Right, Bottom;
  };
  // Around B2: A2 thick right, B1 dashed bottom, C2 medium left, B3 thin top; D4 stands alone.
  Sheet().CreateCell(1, 0)->Style().Borders(bRight).SetStyle(sscbsThick);
  Sheet().CreateCell(0, 1)->Style().Borders(bBottom).SetStyle(sscbsDashed);
  Sheet().CreateCell(1, 2)->Style().Borders(bLeft).SetStyle(sscbsMedium);
  Sheet().CreateCell(2, 1)->Style().Borders(bTop).SetStyle(sscbsThin);
  Sheet().CreateCell(3, 3)->Style().Borders(bBottom).SetStyle(sscbsDouble);
  const TCase cases[] = {
      {1, 1, sscbsThick, sscbsDashed, sscbsMedium, sscbsThin},        // in the middle of both lists
      {4, 3, sscbsDefault, sscbsDouble, sscbsDefault, sscbsDefault},  // a new last row under D4
      {3, 4, sscbsDefault, sscbsDefault, sscbsDefault, sscbsDefault}, // appended to D4's row, D4 has no right edge
      {0, 0, sscbsDefault, sscbsDefault, sscbsDefault, sscbsDefault}, // before B1; A2's edge faces right
  };
  for (const TCase& c : cases) {
    const ThxSpreadSheetBordersHandle* borders = Sheet().CreateCell(c.Row, c.Column)->StyleHandle()->Borders();
    EXPECT_EQ(borders->BorderStyle(bLeft), c.Left) << c.Row << "," << c.Column;
    EXPECT_EQ(borders->BorderStyle(bTop), c.Top) << c.Row << "," << c.Column;
    EXPECT_EQ(borders->BorderStyle(bRight), c.Right) << c.Row << "," << c.Column;
    EXPECT_EQ(borders->BorderStyle(bBottom), c.Bottom) << c.Row << "," << c.Column;
  }
  // The row and column styles reach a new cell too; a plain sheet leaves it on the default style.
  Sheet().Columns().CreateItem(7)->Style().Brush().SetBackgroundColor(0x00FF00);
  EXPECT_EQ(Sheet().CreateCell(9, 7)->StyleHandle()->Brush()->BackgroundColor(), TColor(0x00FF00));
  EXPECT_EQ(Sheet().CreateCell(9, 9)->StyleHandle(), SpreadSheet->CellStyles().DefaultStyle());
}

}  // namespace
