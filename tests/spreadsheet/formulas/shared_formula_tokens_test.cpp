// Formulas of one shape (filled down a column, typed alike, copied) share one token tree. Each
// must still print, evaluate and recalculate as its own: an edit, a row inserted, an undo or a
// formula of the shape evaluated from within another changes no other cell of the group.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formulas/formula.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class SharedFormulaTokens : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
    SpreadSheet = ThxCustomSpreadSheet::Create();
  }

  ThxSpreadSheetTableView& Sheet() const { return *SpreadSheet->ActiveSheetAsTable(); }
  ThxSpreadSheetHistory& History() const { return static_cast<ThxSpreadSheetHistory&>(SpreadSheet->History()); }
  ThxSpreadSheetCustomFormula* Engine(int ARow, int AColumn) const
  {
    ThxSpreadSheetCell* cell = Sheet().GetCell(ARow, AColumn);
    ThxSpreadSheetFormula* formula = cell ? cell->AsFormula() : nullptr;
    return formula ? dynamic_cast<ThxSpreadSheetCustomFormula*>(&formula->Formula()) : nullptr;
  }
  ThxSpreadSheetSharedTokens* Shared(int ARow, int AColumn) const
  {
    ThxSpreadSheetCustomFormula* formula = Engine(ARow, AColumn);
    return formula ? formula->SharedTokens() : nullptr;
  }
  QString Text(int ARow, int AColumn) const { return Sheet().GetCell(ARow, AColumn)->AsFormula()->AsText(); }
  double Number(int ARow, int AColumn) const { return Sheet().GetCell(ARow, AColumn)->AsFloat(); }
  // The shown values of a column, then the same after a full calculation.
  QStringList Shown(int AColumn, int ARows) const
  {
    QStringList result;
    for (int row = 0; row < ARows; ++row)
      if (ThxSpreadSheetCell* cell = Sheet().GetCell(row, AColumn)) result << cell->DisplayText();
    return result;
  }

  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet;
};

TEST_F(SharedFormulaTokens, AFilledColumnSharesItsTreeAndAnEditOrUndoChangesOnlyItsCell)
{
  constexpr int GRows = 40;
  for (int row = 0; row < GRows; ++row) {
    Sheet().CreateCell(row, 0)->SetAsFloat(row);
    Sheet().CreateCell(row, 1)->SetAsFloat(0.5);
  }
  Sheet().CreateCell(0, 2)->SetText(QStringLiteral("=A1*2+B1"));
  SpreadSheet->OptionsBehavior().SetHistory(true);
  Sheet().FillData(TRect(2, 0, 2, 0), TRect(2, 0, 2, GRows - 1));
  // The filled cells are copies of the first: one shape for them all.
  ASSERT_NE(Shared(0, 2), nullptr);
  for (int row = 1; row < GRows; ++row) EXPECT_EQ(Shared(row, 2), Shared(0, 2)) << row;
  for (int row = 0; row < GRows; ++row) {
    EXPECT_EQ(Text(row, 2), QStringLiteral("=A%1*2+B%1").arg(row + 1));
    EXPECT_DOUBLE_EQ(Number(row, 2), row * 2 + 0.5);
  }
  // Nothing keeps a borrowed tree once the values are known.
  EXPECT_EQ(Shared(20, 2)->LentCount(), 0);

  Sheet().CreateCell(19, 2)->SetText(QStringLiteral("=A20*3"));
  EXPECT_NE(Shared(19, 2), Shared(20, 2));
  Sheet().CreateCell(20, 0)->SetAsFloat(100);
  for (int row = 0; row < GRows; ++row) {
    const double input = row == 20 ? 100 : row;
    EXPECT_DOUBLE_EQ(Number(row, 2), row == 19 ? 57 : input * 2 + 0.5) << row;
    EXPECT_EQ(Text(row, 2), row == 19 ? QStringLiteral("=A20*3") : QStringLiteral("=A%1*2+B%1").arg(row + 1));
  }
  // Cleared and brought back by undo: each cell gets its own formula again, in the shape.
  Sheet().Selection().Clear();
  Sheet().Selection().Add(TRect(2, 9, 2, 11));
  Sheet().ClearCellValues();
  EXPECT_EQ(Sheet().GetCell(10, 2), nullptr);
  EXPECT_DOUBLE_EQ(Number(12, 2), 24.5);
  History().Undo();
  for (int row = 9; row <= 11; ++row) {
    EXPECT_EQ(Text(row, 2), QStringLiteral("=A%1*2+B%1").arg(row + 1));
    EXPECT_DOUBLE_EQ(Number(row, 2), row * 2 + 0.5);
    EXPECT_NE(Shared(row, 2), nullptr);
    EXPECT_EQ(Shared(row, 2), Shared(9, 2));
  }
  const QStringList recalculated = Shown(2, GRows);
  SpreadSheet->FormulaController().Calculate();
  EXPECT_EQ(Shown(2, GRows), recalculated);
}

TEST_F(SharedFormulaTokens, InsertedRowsMoveEachFormulaOfTheShapeOnItsOwn)
{
  constexpr int GRows = 30;
  Sheet().CreateCell(0, 0)->SetAsFloat(1000);
  for (int row = 1; row < GRows; ++row) Sheet().CreateCell(row, 0)->SetAsFloat(row);
  // A relative and an absolute reference: rows inserted between change some formulas only.
  for (int row = 10; row < GRows; ++row) Sheet().CreateCell(row, 1)->SetText(QStringLiteral("=A%1+$A$12").arg(row + 1));
  ASSERT_EQ(Shared(10, 1), Shared(29, 1));
  Sheet().InsertRows(5, 2);
  for (int row = 12; row < GRows + 2; ++row) {
    EXPECT_EQ(Text(row, 1), QStringLiteral("=A%1+$A$14").arg(row + 1)) << row;
    EXPECT_DOUBLE_EQ(Number(row, 1), (row - 2) + 11) << row;
  }
  // Below the rows: every formula moved the same way and shares again.
  EXPECT_NE(Shared(12, 1), nullptr);
  EXPECT_EQ(Shared(12, 1), Shared(30, 1));
  // Rows inserted among the formulas move the lower ones only.
  Sheet().InsertRows(20, 1);
  EXPECT_EQ(Text(19, 1), QStringLiteral("=A20+$A$14"));
  EXPECT_EQ(Text(21, 1), QStringLiteral("=A22+$A$14"));
  EXPECT_DOUBLE_EQ(Number(19, 1), 17 + 11);
  EXPECT_DOUBLE_EQ(Number(21, 1), 18 + 11);
}

// A formula that reads the cell above it, whose formula has the same shape: evaluating one
// evaluates the other from within it, deeper than the evaluation goes before it defers. The
// IF over an array constant evaluates its other arguments once per element.
TEST_F(SharedFormulaTokens, FormulasOfOneShapeEvaluateWithinOneAnother)
{
  constexpr int GRows = 450;
  Sheet().CreateCell(0, 0)->SetAsFloat(1);
  Sheet().CreateCell(0, 1)->SetAsFloat(1);
  SpreadSheet->BeginUpdate();
  for (int row = 1; row < GRows; ++row) {
    Sheet().CreateCell(row, 0)->SetText(QStringLiteral("=A%1+1").arg(row));
    Sheet().CreateCell(row, 1)->SetText(QStringLiteral("=SUM(IF({1,0},B%1,100))+1").arg(row));
  }
  SpreadSheet->EndUpdate();
  ASSERT_NE(Shared(200, 1), nullptr);
  EXPECT_EQ(Shared(200, 1), Shared(449, 1));
  for (int row = 0; row < GRows; ++row) {
    EXPECT_DOUBLE_EQ(Number(row, 0), row + 1) << row;
    EXPECT_DOUBLE_EQ(Number(row, 1), row + 1) << row;
  }
  // An edit at the top runs down the whole chain, the recalculation of what changed as the full one.
  Sheet().CreateCell(0, 1)->SetAsFloat(10);
  EXPECT_DOUBLE_EQ(Number(GRows - 1, 1), GRows + 9);
  const QStringList changed = Shown(1, GRows);
  SpreadSheet->FormulaController().Calculate();
  EXPECT_EQ(Shown(1, GRows), changed);
  EXPECT_EQ(Shared(300, 1)->LentCount(), 0);
}

TEST_F(SharedFormulaTokens, CopiedFormulasShareAndKeepTheirOwnReferences)
{
  for (int row = 0; row < 20; ++row) Sheet().CreateCell(row, 0)->SetAsFloat(row + 1);
  Sheet().CreateCell(0, 1)->SetText(QStringLiteral("=SUM($A$1:A1)&\" of \"&COUNT(A:A)"));
  Sheet().Selection().Clear();
  Sheet().Selection().Add(TRect(1, 0, 1, 0));
  Sheet().CopyToClipboard();
  Sheet().Selection().Clear();
  Sheet().Selection().Add(TRect(1, 11, 1, 19));
  Sheet().PasteFromClipboard();
  EXPECT_EQ(Shared(12, 1), Shared(19, 1));
  EXPECT_EQ(Text(15, 1), QStringLiteral("=SUM($A$1:A16)&\" of \"&COUNT(A:A)"));
  EXPECT_EQ(Sheet().GetCell(15, 1)->DisplayText(), QStringLiteral("136 of 20"));
  // An input read by some copies only.
  Sheet().CreateCell(19, 0)->SetAsFloat(0);
  EXPECT_EQ(Sheet().GetCell(19, 1)->DisplayText(), QStringLiteral("190 of 20"));
  EXPECT_EQ(Sheet().GetCell(18, 1)->DisplayText(), QStringLiteral("190 of 20"));
}

// Formulas whose result is a token of their tree (a plain reference, a reference chosen by IF, a
// text constant) keep that token's place, not a result pointing into the tree: the column keeps
// one tree, and what the cells show, their error codes and the result made again on demand read
// as a full evaluation does.
TEST_F(SharedFormulaTokens, FormulasWhoseResultIsATokenOfTheTreeShareIt)
{
  constexpr int GRows = 30;
  for (int row = 0; row < GRows; ++row) {
    Sheet().CreateCell(row, 0)->SetAsFloat(row);
    if (row == 7)
      Sheet().CreateCell(row, 1)->SetText(QStringLiteral("=1/0"));
    else
      Sheet().CreateCell(row, 1)->SetAsString(QStringLiteral("text %1").arg(row));
  }
  struct TCase {
    const char* Text;  // %1: the row (from 1)
    int Column;
  };
  const TCase cases[] = {{"=A%1", 2}, {"=IF(A%1>10,A%1,B%1)", 3}, {"=B%1", 4}, {"=\"text\"", 5}};
  SpreadSheet->BeginUpdate();
  for (const TCase& C : cases)
    for (int row = 0; row < GRows; ++row)
      Sheet().CreateCell(row, C.Column)->SetText(QString::fromLatin1(C.Text).replace(QStringLiteral("%1"), QString::number(row + 1)));
  SpreadSheet->EndUpdate();
  for (const TCase& C : cases) {
    SCOPED_TRACE(C.Text);
    ASSERT_NE(Shared(0, C.Column), nullptr);
    for (int row = 0; row < GRows; ++row) {
      // (typed texts share with those of their length: rows 1 to 9, then 10 on)
      EXPECT_EQ(Shared(row, C.Column), Shared(row < 9 ? 0 : 9, C.Column)) << row;
      Sheet().GetCell(row, C.Column)->DisplayText();
      // Showing the value leaves the tree with the shape.
      EXPECT_FALSE(Engine(row, C.Column)->HoldsTokens()) << row;
    }
    EXPECT_EQ(Shared(0, C.Column)->LentCount(), 0);
    EXPECT_EQ(Shared(GRows - 1, C.Column)->LentCount(), 0);
  }
  EXPECT_EQ(Sheet().GetCell(20, 3)->DisplayText(), QStringLiteral("20"));
  EXPECT_EQ(Sheet().GetCell(5, 3)->DisplayText(), QStringLiteral("text 5"));
  EXPECT_EQ(int(Sheet().GetCell(7, 4)->AsError()), int(ecDivByZero));
  // A changed input shows through the references.
  Sheet().CreateCell(20, 0)->SetAsFloat(5);
  EXPECT_EQ(Sheet().GetCell(20, 2)->DisplayText(), QStringLiteral("5"));
  EXPECT_EQ(Sheet().GetCell(20, 3)->DisplayText(), QStringLiteral("text 20"));

  for (const TCase& C : cases)
    for (int row : {0, 7, 20, 29}) {
      SCOPED_TRACE(C.Text);
      ThxSpreadSheetCustomFormula& formula = *Engine(row, C.Column);
      const QString shown = Sheet().GetCell(row, C.Column)->DisplayText();
      const ThxSpreadSheetFormulaErrorCode error = formula.ActualErrorCode();
      const QString text = formula.GetValueAsText();
      ThxSpreadSheetFormulaResult* made = formula.ResultValue();
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->ValueAsText(), text) << row;
      EXPECT_EQ(int(made->ErrorCode()), int(error)) << row;
      // The general path: the tokens evaluated again into a result object of their own.
      std::unique_ptr<ThxSpreadSheetFormulaResult> full = formula.EvaluateTokens(formula.Tokens());
      EXPECT_EQ(shown, full->Value().ToString()) << row;
      EXPECT_EQ(text, full->ValueAsText()) << row;
      EXPECT_EQ(int(error), int(full->ErrorCode())) << row;
    }
}

}  // namespace
