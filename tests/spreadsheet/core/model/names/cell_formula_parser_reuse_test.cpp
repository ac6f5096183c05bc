// Typed cell formulas are read with the workbook's settings and names of the moment, also though
// the engine keeps its parser from one formula to the next.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class CellFormulaParserReuse : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
    SpreadSheet = ThxCustomSpreadSheet::Create();
  }
  ThxSpreadSheetTableView& Sheet() const { return *static_cast<ThxSpreadSheetTableView*>(SpreadSheet->Sheet(0)); }
  // By position: the cells are named in both reference styles here.
  ThxSpreadSheetCell* Cell(const char* AReference) const
  {
    return Sheet().CreateCell(AReference[1] - '1', AReference[0] - 'A');
  }
  void Set(const char* AReference, const QString& AText) const { Cell(AReference)->SetText(AText); }

  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet;
};

TEST_F(CellFormulaParserReuse, FollowsTheReferenceStyleAndTheNames)
{
  Set("A2", QStringLiteral("5"));
  // No defined name yet: Rate is an unknown name; R2C1 too in A1 style.
  Set("B1", QStringLiteral("=Rate"));
  Set("B2", QStringLiteral("=R2C1*2"));
  EXPECT_EQ(Cell("B1")->DisplayText(), QStringLiteral("#NAME?"));
  EXPECT_EQ(Cell("B2")->DisplayText(), QStringLiteral("#NAME?"));
  // A name defined now is found by the formulas typed next.
  SpreadSheet->DefinedNames().Add(QStringLiteral("Rate"), QStringLiteral("=4"), nullptr);
  Set("B3", QStringLiteral("=Rate+1"));
  EXPECT_EQ(Cell("B3")->AsFloat(), 5);
  // In R1C1 style R2C1 is the cell A2.
  SpreadSheet->OptionsView().SetR1C1Reference(true);
  Set("B4", QStringLiteral("=R2C1*2"));
  EXPECT_EQ(Cell("B4")->AsFloat(), 10);
  SpreadSheet->OptionsView().SetR1C1Reference(false);
  Set("B5", QStringLiteral("=A2*3"));
  EXPECT_EQ(Cell("B5")->AsFloat(), 15);
  Set("B6", QStringLiteral("=R2C1*2"));
  EXPECT_EQ(Cell("B6")->DisplayText(), QStringLiteral("#NAME?"));
}

}  // namespace
