// A formula whose result is one plain value keeps that value alone, without the result object of
// its evaluation; and a formula that parsed keeps no copy of its text. What the formula and the
// cells that read it show must be what a fresh evaluation into a full result gives.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class FormulaKeptResults : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
    SpreadSheet = ThxCustomSpreadSheet::Create();
  }
  ThxSpreadSheetTableView& Sheet() const { return *SpreadSheet->ActiveSheetAsTable(); }
  void Type(int ARow, int AColumn, const QString& AText)
  {
    try {
      Sheet().CreateCell(ARow, AColumn)->SetText(AText);
    } catch (const EhxSpreadSheetCircularReferencesError&) {
    }
  }
  static ThxSpreadSheetCustomFormula& EngineFormula(ThxSpreadSheetCell& ACell)
  {
    return dynamic_cast<ThxSpreadSheetCustomFormula&>(ACell.AsFormula()->Formula());
  }

  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet;
};

TEST_F(FormulaKeptResults, KeptValuesReadAsAFullEvaluation)
{
  Sheet().CreateCell(0, 0)->SetAsFloat(4);
  Sheet().CreateCell(1, 0)->SetAsString(QStringLiteral("text"));
  Sheet().CreateCell(2, 0)->SetAsFloat(0);
  // Column B: formulas of every kind of result; column C reads each through a reference.
  const QStringList formulas = {
      QStringLiteral("=A1*2.5"),              // a number made by the evaluation
      QStringLiteral("=7"),                   // a constant of the formula
      QStringLiteral("=A2&\"!\""),            // a text
      QStringLiteral("=A1>3"),                // a Boolean
      QStringLiteral("=A1/A3"),               // an error
      QStringLiteral("=10^400"),              // a number that is no number (#NUM!)
      QStringLiteral("=A2"),                  // a reference: its result stays a reference
      QStringLiteral("=A1:A3"),               // an area read for the formula's row
      QStringLiteral("=SUM(A1:A3)+B1"),       // a function over another formula
      QStringLiteral("=DATE(2024,2,29)"),     // a date
      QStringLiteral("=B5+1"),                // an error read from another formula
      QStringLiteral("=\"\""),                // an empty text
  };
  for (int row = 0; row < formulas.size(); ++row) {
    Type(row, 1, formulas[row]);
    Type(row, 2, QStringLiteral("=B%1").arg(row + 1));
  }
  for (int row = 0; row < formulas.size(); ++row) {
    SCOPED_TRACE(formulas[row].toStdString());
    ThxSpreadSheetCell& cell = *Sheet().GetCell(row, 1);
    ThxSpreadSheetCustomFormula& formula = EngineFormula(cell);
    const QString shown = cell.DisplayText();
    const QString text = formula.GetValueAsText();
    const Variant value = formula.Value();
    const ThxSpreadSheetFormulaErrorCode error = formula.ActualErrorCode();
    // The general path: the tokens evaluated again into a result object of their own.
    // The value is read first, as showing the cell reads it.
    std::unique_ptr<ThxSpreadSheetFormulaResult> full = formula.EvaluateTokens(formula.Tokens());
    EXPECT_EQ(value.ToString(), full->Value().ToString());
    EXPECT_EQ(text, full->ValueAsText());
    EXPECT_EQ(int(error), int(full->ErrorCode()));
    // The reading cell takes the value and the error code along.
    ThxSpreadSheetCell& reader = *Sheet().GetCell(row, 2);
    EXPECT_EQ(reader.DisplayText(), shown);
    EXPECT_EQ(int(EngineFormula(reader).ActualErrorCode()), int(error));
    // The result object made again on demand reads the same.
    ThxSpreadSheetFormulaResult* made = formula.ResultValue();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ValueAsText(), text);
    EXPECT_EQ(int(made->ErrorCode()), int(error));
  }
}

TEST_F(FormulaKeptResults, CircularReferencesAndRecalculationKeepTheirMarks)
{
  Sheet().CreateCell(0, 0)->SetAsFloat(1);
  Type(0, 1, QStringLiteral("=A1+1"));
  Type(0, 2, QStringLiteral("=B1*10"));
  EXPECT_EQ(Sheet().GetCell(0, 2)->DisplayText(), QStringLiteral("20"));
  // A cycle: both cells show 0; breaking it brings the values back.
  Type(0, 0, QStringLiteral("=C1"));
  EXPECT_EQ(Sheet().GetCell(0, 1)->DisplayText(), QStringLiteral("0"));
  EXPECT_EQ(Sheet().GetCell(0, 2)->DisplayText(), QStringLiteral("0"));
  Type(0, 0, QStringLiteral("2"));
  EXPECT_EQ(Sheet().GetCell(0, 1)->DisplayText(), QStringLiteral("3"));
  EXPECT_EQ(Sheet().GetCell(0, 2)->DisplayText(), QStringLiteral("30"));
  // A full calculation after edits gives the same values again.
  SpreadSheet->FormulaController().Calculate();
  EXPECT_EQ(Sheet().GetCell(0, 2)->DisplayText(), QStringLiteral("30"));
}

TEST_F(FormulaKeptResults, SourceTextOfAParsedFormulaIsItsText)
{
  Type(0, 0, QStringLiteral("=sum(b1:b3) + 1"));
  ThxSpreadSheetFormula* parsed = Sheet().GetCell(0, 0)->AsFormula();
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->SourceText(), parsed->AsText());
  EXPECT_EQ(parsed->SourceText(), QStringLiteral("=SUM(B1:B3)+1"));
  // Entering the shown text again keeps the formula as it is.
  Type(0, 0, parsed->AsText());
  EXPECT_EQ(Sheet().GetCell(0, 0)->AsFormula(), parsed);
  // Rows inserted above move the references, and the text follows.
  Sheet().InsertRows(0, 1);
  ThxSpreadSheetFormula* moved = Sheet().GetCell(1, 0)->AsFormula();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->SourceText(), QStringLiteral("=SUM(B2:B4)+1"));
}

}  // namespace
