// The automatic recalculation after an edit calculates only what the edit reaches; it must show
// exactly what the full calculation gives. Random edits of a workbook that mixes plain and
// growing ranges, chains, another sheet, sheet ranges, defined names, volatile functions, an
// array formula and a circular reference that comes and goes; after every edit each formula cell
// shows the value of the full calculation.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class RecalculationOfChanges : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
    SpreadSheet = ThxCustomSpreadSheet::Create();
    Second = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Second")));
  }

  ThxSpreadSheetTableView& First() const { return *static_cast<ThxSpreadSheetTableView*>(SpreadSheet->Sheet(0)); }
  // Edits as the user makes them; a circular reference is reported, as it is to the user.
  static void Type(ThxSpreadSheetTableView& ASheet, int ARow, int AColumn, const QString& AText)
  {
    try {
      ASheet.CreateCell(ARow, AColumn)->SetText(AText);
    } catch (const EhxSpreadSheetCircularReferencesError&) {
    }
  }
  // How many formulas the last calculation evaluated.
  size_t LastCalculated() const
  {
    return static_cast<ThxSpreadSheetCustomFormulaController*>(SpreadSheet->FormulaController().EngineController())
        ->LastCalculationCount();
  }
  size_t FormulaCount() const { return size_t(SpreadSheet->FormulaController().EngineController()->FormulaCount()); }
  // Every formula cell as it shows.
  QStringList Shown() const
  {
    QStringList result;
    for (ThxSpreadSheetTableView* sheet : {&First(), Second})
      for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 20; ++column)
          if (ThxSpreadSheetCell* cell = sheet->GetCell(row, column))
            if (cell->IsFormula()) result << cell->GetReference() + u'=' + cell->DisplayText();
    return result;
  }

  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet;
  ThxSpreadSheetTableView* Second = nullptr;
};

TEST_F(RecalculationOfChanges, RandomEditsShowWhatTheFullCalculationGives)
{
  constexpr int GRows = 12;
  SpreadSheet->DefinedNames().Add(QStringLiteral("Rate"), QStringLiteral("=Second!$B$1*2"));
  SpreadSheet->BeginUpdate();
  for (int row = 0; row < GRows; ++row)
    for (int column = 0; column < 4; ++column) First().CreateCell(row, column)->SetAsFloat(row + column);
  for (int row = 0; row < GRows; ++row) Second->CreateCell(row, 0)->SetAsFloat(row * 10);
  Second->CreateCell(0, 1)->SetAsFloat(3);
  // Column: what the formulas of each row read.
  const char* const GKinds[] = {
      "=A%1+B%1",                         // F: plain references
      "=SUM(A$1:A%1)",                    // G: a growing range
      "=F%1*2+G%1",                       // H: a chain over formulas
      "=IF(C%1>5,H%1,-H%1)",              // I: a branch
      "=Second!A%1+COUNTIF(A$1:A$12,\">5\")",  // J: another sheet
      "=Rate*A%1",                        // K: a defined name
      "=OFFSET(A$1,%2,1)+INDIRECT(\"C\"&%1)",  // L: volatile functions
      "=SUM(First:Second!A%1)",           // M: a range of sheets
      "=INDEX($A$1:$D$12,%1,4)&\"|\"&N(P2)",  // N: a lookup, and a cell of the array
      "=VLOOKUP(A%1,$A$1:$D$12,3,FALSE)", // O: an exact lookup
  };
  First().SetCaption(QStringLiteral("First"));
  // The text of a kind for a row (%1 its number, %2 its index).
  auto kindText = [&GKinds](int AKind, int ARow) {
    return QString::fromLatin1(GKinds[AKind]).replace(QStringLiteral("%1"), QString::number(ARow + 1)).replace(QStringLiteral("%2"), QString::number(ARow));
  };
  for (int row = 0; row < GRows; ++row)
    for (int kind = 0; kind < int(std::size(GKinds)); ++kind) First().CreateCell(row, 5 + kind)->SetText(kindText(kind, row));
  First().AddArrayFormula(QStringLiteral("=A1:A3*B1:B3"), QStringLiteral("P1:P3"));
  Second->CreateCell(20, 0)->SetText(QStringLiteral("=SUM(First!P1:P3)+First!O2"));
  // A circular reference that exists only while First!A1 is over 100.
  Second->CreateCell(21, 0)->SetText(QStringLiteral("=IF(First!A1>100,A23,0)+1"));
  Second->CreateCell(22, 0)->SetText(QStringLiteral("=A22+1"));
  SpreadSheet->EndUpdate();

  std::mt19937 random(20261216);
  auto pick = [&random](int ACount) { return int(random() % unsigned(ACount)); };
  size_t partial = 0;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    switch (pick(8)) {
      case 0:
      case 1:
      case 2:
        Type(First(), pick(GRows), pick(4), QString::number(pick(200) - 50));
        break;
      case 3:
        Type(*Second, pick(GRows), pick(2), QString::number(pick(20)));
        break;
      case 4:  // a text, a blank, a formula typed over an input
        if (pick(3) == 0)
          First().CreateCell(pick(GRows), pick(4))->Clear();
        else
          Type(First(), pick(GRows), pick(4), pick(2) ? QStringLiteral("text") : QStringLiteral("=E1+1"));
        break;
      case 5:  // a formula replaced by another kind
        Type(First(), pick(GRows), 5 + pick(int(std::size(GKinds))), kindText(pick(int(std::size(GKinds))), pick(GRows)));
        break;
      case 6:  // an empty cell of column E, read by the typed formulas above
        Type(First(), 0, 4, QString::number(pick(9)));
        break;
      default:  // the cycle comes or goes
        Type(First(), 0, 0, QString::number(pick(2) ? 150 : 5));
        break;
    }
    if (LastCalculated() < FormulaCount()) ++partial;
    const QStringList afterEdit = Shown();
    try {
      SpreadSheet->FormulaController().Calculate();
    } catch (const EhxSpreadSheetCircularReferencesError&) {
    }
    ASSERT_EQ(afterEdit, Shown());
  }
  // Many edits calculated only a part of the workbook (not while the cycle is there).
  EXPECT_GT(partial, 60u);
}

TEST_F(RecalculationOfChanges, AnEditCalculatesOnlyWhatReadsIt)
{
  SpreadSheet->BeginUpdate();
  for (int row = 0; row < 200; ++row) {
    First().CreateCell(row, 0)->SetAsFloat(row);
    First().CreateCell(row, 1)->SetText(QStringLiteral("=A%1*2").arg(row + 1));
  }
  First().CreateCell(0, 2)->SetText(QStringLiteral("=SUM(B1:B200)"));
  First().CreateCell(1, 2)->SetText(QStringLiteral("=NOW()*0+C1"));
  SpreadSheet->EndUpdate();
  const struct {
    int Row;
    double Value;
    size_t Calculated;  // B of the row, C1 over column B, C2 always (NOW)
  } GCases[] = {{5, 1000, 3}, {199, -1, 3}, {60, 0.5, 3}};
  double total = 200 * 199;  // twice 0 + 1 + ... + 199
  for (const auto& C : GCases) {
    total += 2 * (C.Value - First().GetCell(C.Row, 0)->AsFloat());
    First().CreateCell(C.Row, 0)->SetAsFloat(C.Value);
    EXPECT_EQ(LastCalculated(), C.Calculated) << C.Row;
    EXPECT_EQ(First().GetCell(C.Row, 1)->DisplayText(), QString::number(C.Value * 2));
    EXPECT_EQ(First().GetCell(0, 2)->AsFloat(), total);
    EXPECT_EQ(First().GetCell(1, 2)->AsFloat(), total);
  }
  // The Delete key: the cleared input reads as 0.
  First().ClearCells(hxSpreadSheetMakeArea(0, 10, 0, 10));
  EXPECT_EQ(LastCalculated(), 3u);
  EXPECT_EQ(First().GetCell(10, 1)->DisplayText(), QStringLiteral("0"));
  total -= 20;
  EXPECT_EQ(First().GetCell(0, 2)->AsFloat(), total);
  // An input nothing reads: only the volatile formula and what reads it.
  First().CreateCell(100, 7)->SetAsFloat(1);
  EXPECT_EQ(LastCalculated(), 1u);
  // A structural change calculates everything.
  First().DeleteCells(hxSpreadSheetMakeArea(7, 100, 7, 100), cmShiftCellsVertically);
  EXPECT_EQ(LastCalculated(), FormulaCount());
}

// An area over several buckets of the index is kept in each as its part there: edits on the
// area's edges, just outside them and across a bucket's border reach the formula exactly when
// they meet the area.
TEST_F(RecalculationOfChanges, AnAreaAcrossBucketsIsReadToItsEdges)
{
  // Rows 10 to 40 and columns O to R (the buckets' border lies between P and Q, rows 16 and 17,
  // 32 and 33); a second formula in other cells makes the edits no full recalculation.
  Type(First(), 50, 0, QStringLiteral("=SUM(O10:R40)"));
  Type(First(), 51, 0, QStringLiteral("=Z1"));
  const struct {
    int Row, Column;  // 0-based
    size_t Calculated;
  } GCases[] = {{9, 14, 1},  {39, 17, 1}, {8, 14, 0},  {40, 17, 0}, {20, 13, 0}, {20, 18, 0},
                {15, 15, 1}, {16, 16, 1}, {31, 15, 1}, {32, 16, 1}, {8, 16, 0},  {41, 15, 0}};
  double total = 0;
  for (const auto& C : GCases) {
    SCOPED_TRACE(testing::Message() << C.Row << ", " << C.Column);
    First().CreateCell(C.Row, C.Column)->SetAsFloat(1);
    if (C.Calculated) ++total;
    EXPECT_EQ(LastCalculated(), C.Calculated);
    EXPECT_EQ(First().GetCell(50, 0)->AsFloat(), total);
  }
}

TEST_F(RecalculationOfChanges, ASumOverTheCellsOfAnArrayFormulaOfWholeRowsFollowsItsInputs)
{
  // The array formula's value is rows 7 to 10 whole (65,536 elements); its six cells show the
  // corner of it. Building such an array once took seconds.
  SpreadSheet->BeginUpdate();
  First().CreateCell(1, 0)->SetAsFloat(3);
  const double GInputs[3][2] = {{1, 2}, {10, 20}, {100, 200}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) First().CreateCell(6 + row, column)->SetAsFloat(GInputs[row][column]);
  First().CreateCell(9, 0)->SetAsFloat(1000);   // row 10: outside the array's cells
  First().CreateCell(6, 20)->SetAsFloat(5000);  // U7: in the array, outside its cells
  First().CreateCell(2, 1)->SetAsFloat(0.5);    // B3: beside the array's cells in the sum
  First().AddArrayFormula(QStringLiteral("=A2*7:10"), QStringLiteral("D2:E4"));
  First().CreateCell(11, 0)->SetText(QStringLiteral("=SUM(B1:I4)"));
  SpreadSheet->EndUpdate();
  EXPECT_EQ(First().GetCell(1, 4)->DisplayText(), QStringLiteral("6"));
  EXPECT_EQ(First().GetCell(3, 3)->DisplayText(), QStringLiteral("300"));
  EXPECT_EQ(First().GetCell(11, 0)->DisplayText(), QStringLiteral("999.5"));
  Type(First(), 1, 0, QStringLiteral("5"));
  EXPECT_EQ(First().GetCell(11, 0)->DisplayText(), QStringLiteral("1665.5"));
  Type(First(), 7, 1, QStringLiteral("-20"));
  EXPECT_EQ(First().GetCell(2, 4)->DisplayText(), QStringLiteral("-100"));
  EXPECT_EQ(First().GetCell(11, 0)->DisplayText(), QStringLiteral("1465.5"));
}

TEST_F(RecalculationOfChanges, AnArrayOperationReadsTextOperandsAsTheOperationDoes)
{
  // The texts "4" and "x" in B7:C7 and 8 and 0.5 below; A2 holds each case's text. Each element
  // must show what the same operation on its two cells shows outside an array.
  const struct {
    const char* Text;
    const char* Formula;
    const char* Shown[4];
  } GCases[] = {
      {"3", "=A2*B7:C8", {"12", "#VALUE!", "24", "1.5"}},
      {"abc", "=A2*B7:C8", {"#VALUE!", "#VALUE!", "#VALUE!", "#VALUE!"}},
      {"2", "=B7:C8^A2", {"16", "#VALUE!", "64", "0.25"}},
      {"1.5", "=A2/B7:C8", {"0.375", "#VALUE!", "0.1875", "3"}},
      {"", "=B7:C8-A2", {"#VALUE!", "#VALUE!", "#VALUE!", "#VALUE!"}},
      {"4", "=A2&B7:C8", {"44", "4x", "48", "40.5"}},
  };
  const char* const GCells[] = {"B7", "C7", "B8", "C8"};  // the array's elements, row by row
  First().CreateCell(6, 1)->SetAsString(QStringLiteral("4"));
  First().CreateCell(6, 2)->SetAsString(QStringLiteral("x"));
  First().CreateCell(7, 1)->SetAsFloat(8);
  First().CreateCell(7, 2)->SetAsFloat(0.5);
  for (const auto& C : GCases) {
    SCOPED_TRACE(testing::Message() << C.Text << " " << C.Formula);
    First().CreateCell(1, 0)->SetAsString(QString::fromUtf8(C.Text));
    First().AddArrayFormula(QString::fromUtf8(C.Formula), QStringLiteral("D2:E3"));
    for (int I = 0; I < 4; ++I) {
      const QString plain = QString::fromUtf8(C.Formula).replace(QStringLiteral("B7:C8"), QString::fromUtf8(GCells[I]));
      First().CreateCell(20, 0)->SetText(plain);
      EXPECT_EQ(First().GetCell(20, 0)->DisplayText(), QString::fromUtf8(C.Shown[I])) << plain.toStdString();
      EXPECT_EQ(First().GetCell(1 + I / 2, 3 + I % 2)->DisplayText(), QString::fromUtf8(C.Shown[I])) << I;
    }
  }
}

TEST_F(RecalculationOfChanges, IteratedCircularReferencesNestNoDeeperThanTheEvaluationLimit)
{
  // A file may ask for any number of iterations; each one nests on the stack, and a million of
  // them overflowed it (through a cell of its own, or a cell of an array formula that reads its
  // own area).
  const struct {
    int Count;
    int Row;
    const char* Shown;
  } GCases[] = {{10, 0, "10"}, {1000000, 2, "199"}};  // 200 levels: the calculation and 199 nested
  for (const auto& C : GCases) {
    SCOPED_TRACE(C.Count);
    SpreadSheet->OptionsBehavior().SetIterativeCalculation(true);
    SpreadSheet->OptionsBehavior().SetIterativeCalculationMaxCount(C.Count);
    SpreadSheet->BeginUpdate();
    First().CreateCell(C.Row, 2)->SetText(QStringLiteral("=C%1+1").arg(C.Row + 1));
    First().AddArrayFormula(QStringLiteral("=E%1:F%1+1").arg(C.Row + 1), QStringLiteral("E%1:F%1").arg(C.Row + 1));
    SpreadSheet->EndUpdate();
    EXPECT_EQ(First().GetCell(C.Row, 2)->DisplayText(), QString::fromLatin1(C.Shown));
    EXPECT_FALSE(First().GetCell(C.Row, 5)->DisplayText().isEmpty());
  }
}

}  // namespace
