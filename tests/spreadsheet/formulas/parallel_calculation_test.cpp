// The full calculation on the worker threads gives what the serial one gives, bit for bit: a
// workbook typed as a user types it, with formulas of several levels, errors, texts, a lookup,
// another sheet, a defined name, volatile functions and a circular reference (the last four stay
// serial), calculated both ways and after random edits, which also recalculate what changed.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parallel.h"
#include "platform/core/worker_threads.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

constexpr int GRows = 40;

// Column F on: what each row's formulas read.
const char* const GKinds[] = {
    "=A%1+B%1",                             // F: level 0
    "=A%1/B%1",                             // G: #DIV/0! where B is 0
    "=A%1&\"-\"&C%1",                       // H: texts
    "=SUM(A$1:A%1)",                        // I: a growing range
    "=AVERAGE(A%1:D%1)",                    // J: a row with a text and a blank
    "=IF(A%1>B%1,A%1-B%1,\"no\")",          // K: a branch, a text result
    "=VLOOKUP(A%1,$A$1:$D$40,2,FALSE)",     // L: a lookup (#N/A when it finds nothing)
    "=ROUND(F%1/7,3)+G%1*0",                // M: level 1, an error passed on
    "=N%2+F%1",                             // N: a running total, one level per row
    "=SUM(F$1:F%1)/COUNT(M$1:M%1)",         // O: ranges of formulas
    "=Second!A%1+F%1",                      // P: another sheet
    "=Rate*A%1",                            // Q: a defined name
    "=INDIRECT(\"A\"&%1)+OFFSET(B$1,%3,0)", // R: volatile functions
    "=R%1+F%1",                             // S: reads a volatile formula
    "=IF(A%1>150,T%1,0)+1",                 // T: circular while A of the row is over 150
    "=T%1*2+LEN(H%1)",                      // U: reads the circular one
};

class ParallelCalculation : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
    SpreadSheet = ThxCustomSpreadSheet::Create();
    Second = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Second")));
    hxSetWorkerThreadLimit(4);
  }
  void TearDown() override
  {
    hxSpreadSheetSetParallelCalculationMinFormulas(Default);
    hxSetWorkerThreadLimit(0);
  }

  ThxSpreadSheetTableView& First() const { return *static_cast<ThxSpreadSheetTableView*>(SpreadSheet->Sheet(0)); }
  ThxSpreadSheetCustomFormulaController& Engine() const
  {
    return *static_cast<ThxSpreadSheetCustomFormulaController*>(SpreadSheet->FormulaController().EngineController());
  }
  static QString KindText(int AKind, int ARow)
  {
    if (AKind == 8 && ARow == 0) return QStringLiteral("=F1");  // the running total's start
    return QString::fromLatin1(GKinds[AKind])
        .replace(QStringLiteral("%1"), QString::number(ARow + 1))
        .replace(QStringLiteral("%2"), QString::number(ARow))
        .replace(QStringLiteral("%3"), QString::number(ARow % 5));
  }
  static void Type(ThxSpreadSheetTableView& ASheet, int ARow, int AColumn, const QString& AText)
  {
    try {
      ASheet.CreateCell(ARow, AColumn)->SetText(AText);
    } catch (const EhxSpreadSheetCircularReferencesError&) {
    }
  }
  void Build()
  {
    SpreadSheet->DefinedNames().Add(QStringLiteral("Rate"), QStringLiteral("=Second!$B$1*2"));
    SpreadSheet->BeginUpdate();
    for (int row = 0; row < GRows; ++row) {
      Type(First(), row, 0, QString::number(row * 7 % 23 - 4 + row / 10.0));
      Type(First(), row, 1, QString::number(row % 6));
      if (row % 4 == 0) Type(First(), row, 2, QStringLiteral("text"));
      else if (row % 4 == 1) Type(First(), row, 2, QString::number(row * 0.1));
      if (row % 3 == 0) Type(First(), row, 3, QStringLiteral("TRUE"));
      Second->CreateCell(row, 0)->SetAsFloat(row * 10);
    }
    Second->CreateCell(0, 1)->SetAsFloat(3);
    for (int row = 0; row < GRows; ++row)
      for (int kind = 0; kind < int(std::size(GKinds)); ++kind) Type(First(), row, 5 + kind, KindText(kind, row));
    // The last formula is circular: its mark must not reach the next calculation's workers.
    Type(*Second, 0, 2, QStringLiteral("=C1+1"));
    try {
      SpreadSheet->EndUpdate();
    } catch (const EhxSpreadSheetCircularReferencesError&) {
    }
  }
  // Every formula cell's value as the engine gives it: kind, bits, error code and display text.
  QStringList Snapshot() const
  {
    QStringList result;
    for (ThxSpreadSheetTableView* sheet : {&First(), Second})
      for (int row = 0; row < GRows + 2; ++row)
        for (int column = 0; column < 30; ++column) {
          ThxSpreadSheetCell* cell = sheet->GetCell(row, column);
          if (!cell || !cell->IsFormula()) continue;
          IhxSpreadSheetFormula* formula = cell->GetFormula();
          const Variant value = formula->ActualValue();
          QString bits;
          if (value.IsFloat()) {
            const double number = value.DoubleValue();
            quint64 raw;
            std::memcpy(&raw, &number, sizeof raw);
            bits = QString::number(raw, 16);
          } else {
            bits = value.ToString();
          }
          result << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(cell->GetReference())
                        .arg(int(value.Kind()))
                        .arg(bits)
                        .arg(int(formula->ActualErrorCode()))
                        .arg(cell->DisplayText());
        }
    return result;
  }
  // The full calculation with AMinFormulas (0: serial) and what it shows, circular paths last.
  QStringList CalculateAll(int AMinFormulas)
  {
    hxSpreadSheetSetParallelCalculationMinFormulas(AMinFormulas);
    try {
      SpreadSheet->FormulaController().Calculate();
    } catch (const EhxSpreadSheetCircularReferencesError&) {
    }
    QStringList result = Snapshot();
    result << Engine().CircularReferencePathsAsString();
    return result;
  }

  const int Default = hxSpreadSheetParallelCalculationMinFormulas();
  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet;
  ThxSpreadSheetTableView* Second = nullptr;
};

TEST_F(ParallelCalculation, GivesTheSerialResultsAndLeavesWhatMustStaySerialToIt)
{
  Build();
  // Rows over 150 in A make the circular references.
  Type(First(), 3, 0, QStringLiteral("200"));
  Type(First(), 9, 0, QStringLiteral("180"));
  const QStringList serial = CalculateAll(0);
  EXPECT_EQ(Engine().LastParallelCount(), 0u);
  const QStringList parallel = CalculateAll(1);
  EXPECT_EQ(parallel, serial);
  // Rows of the levels went to the workers; the other sheet, the name, the volatile functions,
  // their readers and the cycles stayed serial.
  const size_t formulas = size_t(Engine().FormulaCount());
  // (O names twice its row's number of formula cells: past 8 rows, too many to keep track of.)
  EXPECT_EQ(Engine().LastParallelCount(), size_t(GRows) * 10 - (GRows - 8));
  EXPECT_EQ(formulas, size_t(GRows) * std::size(GKinds) + 1);
  EXPECT_FALSE(serial.back().isEmpty());
  // A second parallel calculation in a row.
  EXPECT_EQ(CalculateAll(1), serial);
  // A single thread takes the parallel path alone, with the same results.
  hxSetWorkerThreadLimit(1);
  EXPECT_EQ(CalculateAll(1), serial);
  EXPECT_EQ(Engine().LastParallelCount(), 0u);
}

// A running total down a long column is one level per row: the levels follow one another. Totals
// over growing ranges of it name more formulas the further down they are: past a few they are
// left to the serial calculation.
TEST_F(ParallelCalculation, AChainOfLevelsGivesTheSerialResults)
{
  SpreadSheet->BeginUpdate();
  constexpr int GChain = 1500;
  for (int row = 0; row < GChain; ++row) {
    First().CreateCell(row, 0)->SetAsFloat(row * 0.37);
    Type(First(), row, 1, row == 0 ? QStringLiteral("=A1") : QStringLiteral("=B%1+A%2").arg(row).arg(row + 1));
    Type(First(), row, 2, QStringLiteral("=B%1/3&\"|\"").arg(row + 1));
    Type(First(), row, 3, QStringLiteral("=SUM(B$1:B%1)").arg(row + 1));
  }
  SpreadSheet->EndUpdate();
  auto column = [&](int AColumn) {
    QStringList texts;
    for (int row = 0; row < GChain; ++row) texts << First().GetCell(row, AColumn)->DisplayText();
    return texts;
  };
  CalculateAll(0);
  const QStringList totals = column(1), texts = column(2), sums = column(3);
  CalculateAll(1);
  EXPECT_EQ(Engine().LastParallelCount(), size_t(2 * GChain + 16));
  EXPECT_EQ(column(1), totals);
  EXPECT_EQ(column(2), texts);
  EXPECT_EQ(column(3), sums);
}

TEST_F(ParallelCalculation, RandomEditsShowWhatTheSerialCalculationGives)
{
  Build();
  std::mt19937 random(20261218);
  auto pick = [&random](int ACount) { return int(random() % unsigned(ACount)); };
  for (int step = 0; step < 120; ++step) {
    SCOPED_TRACE(step);
    switch (pick(6)) {
      case 0:
      case 1:
        Type(First(), pick(GRows), pick(4), QString::number(pick(200) - 40));
        break;
      case 2:
        Type(First(), pick(GRows), pick(4), pick(2) ? QStringLiteral("text") : QStringLiteral("=F1+1"));
        break;
      case 3:
        Type(First(), pick(GRows), 5 + pick(int(std::size(GKinds))), KindText(pick(int(std::size(GKinds))), pick(GRows)));
        break;
      case 4:
        Type(*Second, pick(GRows), pick(2), QString::number(pick(20)));
        break;
      default:
        First().CreateCell(pick(GRows), pick(4))->Clear();
        break;
    }
    // What the edit's recalculation shows, then both full calculations.
    const QStringList afterEdit = Snapshot();
    const QStringList serial = CalculateAll(0);
    ASSERT_EQ(afterEdit, serial.mid(0, serial.size() - 1));
    ASSERT_EQ(CalculateAll(1), serial);
  }
}

}  // namespace
