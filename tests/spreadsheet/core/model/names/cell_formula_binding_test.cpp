// Worksheet cells with formulas on the installed formula engine: typed formulas and their
// recalculation, errors and circular references, other sheets, defined names, array formulas,
// copies and a deleted sheet.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh workbook and short helpers that address cells by reference. Set goes
// through SetText, the path of typed input, so a leading "=" makes a formula and "2" makes a
// number.
class CellFormulaBinding : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A skip in SetUp also keeps the test body from running, so the helpers are not reached while
    // SpreadSheet is null.
    if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
    SpreadSheet = ThxCustomSpreadSheet::Create();
  }

  // The cast expects a table view at that index.
  ThxSpreadSheetTableView& Sheet(int AIndex = 0) const { return *static_cast<ThxSpreadSheetTableView*>(SpreadSheet->Sheet(AIndex)); }
  // Reading goes through CreateCell as well, so asking about an empty cell yields a cell object to
  // query instead of null.
  ThxSpreadSheetCell* Cell(const char* AReference, int ASheet = 0) const
  {
    return Sheet(ASheet).CreateCell(QString::fromLatin1(AReference));
  }
  void Set(const char* AReference, const QString& AText, int ASheet = 0) const { Cell(AReference, ASheet)->SetText(AText); }
  QString Text(const char* AReference, int ASheet = 0) const { return Cell(AReference, ASheet)->DisplayText(); }
  // Empty for a cell without a formula of its own, which includes the cells of an array area other
  // than its anchor.
  QString FormulaText(const char* AReference, int ASheet = 0) const
  {
    ThxSpreadSheetFormula* formula = Cell(AReference, ASheet)->AsFormula();
    return formula ? formula->AsText() : QString();
  }

  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet;
};

// ---------------------------------------------------------------------------------------------
// Typed formulas

TEST_F(CellFormulaBinding, TypedFormulasCalculateAndFollowTheirInputs)
{
  Set("A1", QStringLiteral("2"));
  Set("B1", QStringLiteral("3"));
  Set("C1", QStringLiteral("=A1+B1"));
  ThxSpreadSheetCell* c1 = Cell("C1");
  ASSERT_TRUE(c1->IsFormula());
  EXPECT_EQ(c1->DataType(), cdtFormula);
  EXPECT_EQ(c1->AsFloat(), 5);
  EXPECT_EQ(Text("C1"), QStringLiteral("5"));
  EXPECT_EQ(&c1->AsFormula()->Formula(), c1->GetFormula());

  // Automatic calculation: an edit of an input shows in the formula cell and in its display.
  Set("A1", QStringLiteral("10"));
  EXPECT_EQ(c1->AsFloat(), 13);
  EXPECT_EQ(Text("C1"), QStringLiteral("13"));
  // A chain through another formula.
  Set("D1", QStringLiteral("=C1*2"));
  // C1 becomes 10 + 0, so D1, which reads only C1, has to be recalculated to 20.
  Set("B1", QStringLiteral("0"));
  EXPECT_EQ(Cell("D1")->AsFloat(), 20);

  // Manual calculation: results wait for Calculate.
  SpreadSheet->OptionsBehavior().SetAutomaticCalculation(false);
  Set("A1", QStringLiteral("1"));
  SpreadSheet->FormulaController().Calculate();
  // A1 is 1 and B1 is 0, so C1 gives 1 and D1 gives 2.
  EXPECT_EQ(Cell("D1")->AsFloat(), 2);
  EXPECT_EQ(Text("D1"), QStringLiteral("2"));

  // The formula shows as text when the sheet shows formulas; the same text again is kept.
  ThxSpreadSheetFormula* formula = c1->AsFormula();
  c1->SetText(QStringLiteral("=A1+B1"));
  // Comparing pointers shows that the formula object itself survived, not merely an equal text.
  EXPECT_EQ(c1->AsFormula(), formula);
  Sheet().ToggleShowFormulas();
  EXPECT_EQ(c1->AsString(), QStringLiteral("=A1+B1"));
  // Area corners are ordered.
  Set("E1", QStringLiteral("=SUM(B3:A1)"));
  EXPECT_EQ(FormulaText("E1"), QStringLiteral("=SUM(A1:B3)"));
}

// Two outcomes are kept apart. A text that parses but names a missing sheet or name, or divides by
// zero, is a formula with an error result; a text that does not parse stays in the cell as a plain
// string.
TEST_F(CellFormulaBinding, ErrorsAndTextsThatDoNotParse)
{
  struct {
    QString Text;
    ThxSpreadSheetCellDataType Type;
    QString Display;
  } cases[] = {
      {QStringLiteral("=1/0"), cdtError, QStringLiteral("#DIV/0!")},
      {QStringLiteral("=Sheet9!A1"), cdtError, QStringLiteral("#REF!")},
      {QStringLiteral("=NoSuchName+1"), cdtError, QStringLiteral("#NAME?")},
      {QStringLiteral("=\"a\"&\"b\""), cdtString, QStringLiteral("ab")},
      {QStringLiteral("=1+"), cdtString, QStringLiteral("=1+")},
      {QStringLiteral("=SUM(1,"), cdtString, QStringLiteral("=SUM(1,")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    Set("A1", c.Text);
    // DisplayValueDataType gives the type of the result, whereas DataType would give cdtFormula
    // for a formula cell.
    EXPECT_EQ(Cell("A1")->DisplayValueDataType(), c.Type);
    EXPECT_EQ(Text("A1"), c.Display);
  }
  Set("A1", QStringLiteral("=1/0"));
  EXPECT_EQ(Cell("A1")->AsError(), ecDivByZero);
  // A formula that reads an error cell passes the error on.
  Set("B1", QStringLiteral("=A1*2"));
  EXPECT_EQ(Text("B1"), QStringLiteral("#DIV/0!"));
}

TEST_F(CellFormulaBinding, AFormulaOverTheLimitsIsRefusedAndTheCellKeepsItsContent)
{
  Set("A1", QStringLiteral("=1+2"));
  // Grows by two characters a turn from a length of 2 and stops at 8194, the first such length
  // above 8192. The text is a valid sum, so only its length can be the reason for the refusal.
  QString tooLong = QStringLiteral("=1");
  while (tooLong.size() <= 8192) tooLong += QStringLiteral("+1");
  EXPECT_THROW(Set("A1", tooLong), EhxSpreadSheetFormulaIsTooLongError);
  EXPECT_EQ(FormulaText("A1"), QStringLiteral("=1+2"));
  EXPECT_EQ(Cell("A1")->AsFloat(), 3);
  // The refused formula is not left registered with the controller; only "=1+2" counts.
  EXPECT_EQ(SpreadSheet->FormulaController().FormulaCount(), 1);
}

TEST_F(CellFormulaBinding, ACircularReferenceWarnsOnceAndCalculatesTheRest)
{
  Set("A1", QStringLiteral("=B1+1"));
  // The call throws, yet B1 keeps its formula: the cycle still exists at the next edit and goes
  // only when B1 is overwritten.
  EXPECT_THROW(Set("B1", QStringLiteral("=A1+1")), EhxSpreadSheetCircularReferencesError);
  // The same cycle does not warn again on the next edit.
  EXPECT_NO_THROW(Set("C1", QStringLiteral("=2*3")));
  EXPECT_EQ(Cell("C1")->AsFloat(), 6);
  // Breaking the cycle gives plain results again.
  Set("B1", QStringLiteral("5"));
  // A1 reads the plain 5 and adds 1.
  EXPECT_EQ(Cell("A1")->AsFloat(), 6);
}

// The controller's count has to follow the cells. Overwriting A1 with a number takes one formula
// off, and clearing the range takes off the other.
TEST_F(CellFormulaBinding, ClearingAndDestroyingFormulaCells)
{
  Set("A1", QStringLiteral("=1+1"));
  Set("A2", QStringLiteral("=A1*3"));
  ThxSpreadSheetFormulaController& controller = SpreadSheet->FormulaController();
  EXPECT_EQ(controller.FormulaCount(), 2);
  Set("A1", QStringLiteral("7"));
  EXPECT_EQ(controller.FormulaCount(), 1);
  // A2 now reads the number 7 that replaced the formula in A1, so it gives 7 * 3.
  EXPECT_EQ(Cell("A2")->AsFloat(), 21);
  Sheet().ClearCells(QStringLiteral("A1:A2"));
  EXPECT_EQ(controller.FormulaCount(), 0);
  EXPECT_FALSE(controller.HasFormulas());
}

// ---------------------------------------------------------------------------------------------
// Other sheets and names

TEST_F(CellFormulaBinding, ReferencesToOtherSheetsAndADeletedSheet)
{
  auto* data = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Data Sheet")));
  data->CreateCell(0, 0)->SetAsFloat(4);
  // The sheet name contains a space, so the formula has to put it in quotes.
  Set("A1", QStringLiteral("='Data Sheet'!A1*10"));
  EXPECT_EQ(Cell("A1")->AsFloat(), 40);
  data->CreateCell(0, 0)->SetAsFloat(5);
  EXPECT_EQ(Cell("A1")->AsFloat(), 50);
  Set("A2", QStringLiteral("=SUM('Data Sheet'!A1:B2)"));
  // Only A1 of the four cells holds a number; the empty ones add nothing.
  EXPECT_EQ(Cell("A2")->AsFloat(), 5);

  // Deleting the sheet turns the results into errors without a Calculate call here. The formula
  // stays in its cell and keeps the cell part of the reference after #REF!.
  SpreadSheet->DeleteSheet(data);
  EXPECT_EQ(Text("A1"), QStringLiteral("#REF!"));
  EXPECT_EQ(Text("A2"), QStringLiteral("#REF!"));
  EXPECT_EQ(FormulaText("A1"), QStringLiteral("=#REF!A1*10"));
}

// Follows a name through its use, rename and deletion. Formulas refer to the name itself, so a
// rename shows in their text and the value stays the same.
TEST_F(CellFormulaBinding, DefinedNamesInCellFormulas)
{
  ThxSpreadSheetDefinedNames& names = SpreadSheet->DefinedNames();
  Set("A1", QStringLiteral("100"));
  names.Add(QStringLiteral("Tax"), QStringLiteral("=0.25"));
  names.Add(QStringLiteral("Base"), QStringLiteral("=Sheet1!$A$1"));
  Set("B1", QStringLiteral("=Tax*2"));
  Set("B2", QStringLiteral("=Base*Tax"));
  EXPECT_EQ(Cell("B1")->AsFloat(), 0.5);
  // Base leads to A1, so this is 100 * 0.25; it becomes 50 once A1 holds 200.
  EXPECT_EQ(Cell("B2")->AsFloat(), 25);
  Set("A1", QStringLiteral("200"));
  EXPECT_EQ(Cell("B2")->AsFloat(), 50);

  // Renaming a name renames it in every formula; typing the new text again keeps the formula.
  names.GetItemByName(QStringLiteral("Tax"), nullptr)->SetCaption(QStringLiteral("Rate"));
  EXPECT_EQ(FormulaText("B1"), QStringLiteral("=Rate*2"));
  EXPECT_EQ(FormulaText("B2"), QStringLiteral("=Base*Rate"));
  ThxSpreadSheetFormula* b1 = Cell("B1")->AsFormula();
  Set("B1", QStringLiteral("=Rate*2"));
  // The new spelling matches the renamed formula, so SetText finds nothing to change and the
  // object is kept.
  EXPECT_EQ(Cell("B1")->AsFormula(), b1);
  EXPECT_EQ(Cell("B1")->AsFloat(), 0.5);

  // A name deleted after parsing gives #NAME?.
  delete names.GetItemByName(QStringLiteral("Rate"), nullptr);
  SpreadSheet->FormulaController().Calculate();
  EXPECT_EQ(Text("B1"), QStringLiteral("#NAME?"));

  // Plain references are cell references; a calculation is not.
  EXPECT_TRUE(names.GetItemByName(QStringLiteral("Base"), nullptr)->IsCellReference());
  TRect area;
  ThxSpreadSheetCustomView* view = nullptr;
  // This overload also reports where the name points: a rectangle of zero-based, inclusive
  // corners, here the single cell A1, and the sheet it lies on.
  EXPECT_TRUE(names.GetItemByName(QStringLiteral("Base"), nullptr)->IsCellReference(area, view));
  EXPECT_EQ(area, TRect(0, 0, 0, 0));
  EXPECT_EQ(view, &Sheet());
  names.Add(QStringLiteral("Twice"), QStringLiteral("=Sheet1!$A$1*2"));
  EXPECT_FALSE(names.GetItemByName(QStringLiteral("Twice"), nullptr)->IsCellReference());
}

// A name of a sheet hides a workbook name with the same caption on that sheet only. A rename must
// therefore reach just the formulas that resolve to the renamed name, not every formula with the
// same text.
TEST_F(CellFormulaBinding, RenamingASheetNameLeavesTheWorkbookNameOfOtherSheets)
{
  auto* second = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Second")));
  ThxSpreadSheetDefinedNames& names = SpreadSheet->DefinedNames();
  names.Add(QStringLiteral("Total"), QStringLiteral("=1"));
  names.Add(QStringLiteral("Total"), QStringLiteral("=2"), &Sheet());
  Set("A1", QStringLiteral("=Total"));
  second->CreateCell(0, 0)->SetText(QStringLiteral("=Total"));
  // Sheet1 sees its own Total, which is 2, while Second has none and falls back to the workbook's
  // 1.
  EXPECT_EQ(Cell("A1")->AsFloat(), 2);
  EXPECT_EQ(second->GetCell(0, 0)->AsFloat(), 1);

  names.GetItemByName(QStringLiteral("Total"), &Sheet())->SetCaption(QStringLiteral("Local"));
  EXPECT_EQ(FormulaText("A1"), QStringLiteral("=Local"));
  EXPECT_EQ(second->GetCell(0, 0)->AsFormula()->AsText(), QStringLiteral("=Total"));
  SpreadSheet->FormulaController().Calculate();
  EXPECT_EQ(second->GetCell(0, 0)->AsFloat(), 1);
  // The workbook name renamed: the sheet's own name hides it on Sheet1, so only Second follows.
  names.Add(QStringLiteral("Total"), QStringLiteral("=3"), &Sheet());
  // Resolves to the Total just added for Sheet1, so the rename of the workbook name below must
  // pass it by.
  Set("A2", QStringLiteral("=Total"));
  names.GetItemByName(QStringLiteral("Total"), nullptr)->SetCaption(QStringLiteral("Global"));
  EXPECT_EQ(FormulaText("A2"), QStringLiteral("=Total"));
  EXPECT_EQ(second->GetCell(0, 0)->AsFormula()->AsText(), QStringLiteral("=Global"));
}

// The formula on Second reaches a name of Sheet1 through a prefix. When the name moves to Second
// the prefix in the text moves with it, and the value stays 4 + 1.
TEST_F(CellFormulaBinding, AScopeChangeMovesTheSheetPrefixOfItsTokens)
{
  auto* second = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Second")));
  ThxSpreadSheetDefinedName* rate = SpreadSheet->DefinedNames().Add(QStringLiteral("Rate"), QStringLiteral("=4"), &Sheet());
  second->CreateCell(0, 0)->SetText(QStringLiteral("=Sheet1!Rate+1"));
  EXPECT_EQ(second->GetCell(0, 0)->AsFloat(), 5);
  rate->SetScope(second);
  EXPECT_EQ(second->GetCell(0, 0)->AsFormula()->AsText(), QStringLiteral("=Second!Rate+1"));
  SpreadSheet->FormulaController().Calculate();
  EXPECT_EQ(second->GetCell(0, 0)->AsFloat(), 5);
}

TEST_F(CellFormulaBinding, NamesFromTheHeadersOfTheSelection)
{
  Set("A1", QStringLiteral("Price"));
  Set("B1", QStringLiteral("Count"));
  Set("A2", QStringLiteral("3"));
  Set("B2", QStringLiteral("4"));
  // The corners are left, top, right and bottom, so this is A1:B3. Row 1 supplies the captions,
  // and rows 2 and 3 become the areas of the names.
  Sheet().Selection().Add(TRect(0, 0, 1, 2));
  SpreadSheet->DefinedNames().AddFromSelection(hxDefinedNameHeaderTop);
  ThxSpreadSheetDefinedName* price = SpreadSheet->DefinedNames().GetItemByName(QStringLiteral("Price"), nullptr);
  ASSERT_NE(price, nullptr);
  EXPECT_EQ(price->Reference(), QStringLiteral("=Sheet1!$A$2:$A$3"));
  Set("C1", QStringLiteral("=SUM(Price)+SUM(Count)"));
  // Price covers 3 and an empty cell, Count covers 4 and an empty cell.
  EXPECT_EQ(Cell("C1")->AsFloat(), 7);
}

// ---------------------------------------------------------------------------------------------
// Array formulas

TEST_F(CellFormulaBinding, ArrayFormulasFillTheirAreaAndRefusePartialEdits)
{
  Set("D1", QStringLiteral("10"));
  // The semicolon separates rows: 1 and 2 go to A1 and B1, 3 and 4 to A2 and B2, each times the 10
  // in D1.
  Sheet().AddArrayFormula(QStringLiteral("={1,2;3,4}*D1"), QStringLiteral("A1:B2"));
  EXPECT_EQ(Cell("A1")->AsFloat(), 10);
  EXPECT_EQ(Cell("B1")->AsFloat(), 20);
  EXPECT_EQ(Cell("A2")->AsFloat(), 30);
  EXPECT_EQ(Cell("B2")->AsFloat(), 40);
  ASSERT_TRUE(Cell("A1")->IsFormula());
  EXPECT_TRUE(Cell("A1")->AsFormula()->IsArrayFormula());
  EXPECT_FALSE(Cell("B2")->IsFormula());

  TRect area;
  // Row and column come first. The result is 1 for the anchor, 2 for another cell of an array area
  // and 0 outside of one, and the area is filled in for both kinds of hit.
  EXPECT_EQ(Sheet().FindArrayFormula(0, 0, area), 1);
  EXPECT_EQ(area, TRect(0, 0, 1, 1));
  EXPECT_EQ(Sheet().FindArrayFormula(1, 1, area), 2);
  EXPECT_EQ(Sheet().FindArrayFormula(2, 2, area), 0);
  std::vector<TRect> areas;
  Sheet().EnumArrayFormulaAreas([&](const TRect& AArea) {
    areas.push_back(AArea);
    return true;
  });
  EXPECT_EQ(areas, std::vector<TRect>{TRect(0, 0, 1, 1)});

  // The results follow their input.
  Set("D1", QStringLiteral("1"));
  EXPECT_EQ(Cell("B2")->AsFloat(), 4);

  // No cell of the area takes an edit of its own, the anchor neither; clearing a part is refused.
  for (const char* reference : {"A1", "B1", "B2"})
    EXPECT_THROW(Set(reference, QStringLiteral("5")), EhxSpreadSheetCannotChangePartOfArrayError) << reference;
  // Still 2 * 1, so the refused edits left the results alone.
  EXPECT_EQ(Cell("B1")->AsFloat(), 2);
  EXPECT_THROW(Sheet().ClearCells(QStringLiteral("B1:B2")), EhxSpreadSheetCannotChangePartOfArrayError);
  // B2:C3 overlaps the existing area only in B2, and that is enough for a refusal.
  EXPECT_THROW(Sheet().AddArrayFormula(QStringLiteral("=1"), QStringLiteral("B2:C3")), EhxSpreadSheetCannotChangePartOfArrayError);
  // Another array over the whole area replaces it.
  Sheet().AddArrayFormula(QStringLiteral("={5,6}"), QStringLiteral("A1:B2"));
  EXPECT_EQ(Cell("B1")->AsFloat(), 6);
  EXPECT_EQ(Sheet().FindArrayFormula(1, 1, area), 2);
  // Clearing the whole area removes the array formula.
  Sheet().ClearCells(QStringLiteral("A1:B2"));
  EXPECT_EQ(Sheet().FindArrayFormula(0, 0, area), 0);
  // B1 refused this same text while the array was there.
  EXPECT_NO_THROW(Set("B1", QStringLiteral("5")));
}

TEST_F(CellFormulaBinding, FormulasReadTheElementsOfAnArrayArea)
{
  Sheet().AddArrayFormula(QStringLiteral("={1,2,3}"), QStringLiteral("A1:C1"));
  Set("A2", QStringLiteral("=SUM(A1:C1)"));
  Set("A3", QStringLiteral("=C1*2"));
  EXPECT_EQ(Cell("A2")->AsFloat(), 6);
  EXPECT_EQ(Cell("A3")->AsFloat(), 6);

  // A cell of a registered area that holds a formula of its own keeps it through recalculation.
  Set("E2", QStringLiteral("=7"));
  Set("D1", QStringLiteral("={1,2;3,4}"));
  // Makes D1, which was typed as an ordinary formula, the anchor of an array over D1:E2, although
  // E2 already has a formula.
  Sheet().RegisterArrayFormula(Cell("D1")->AsFormula(), TRect(3, 0, 4, 1));
  SpreadSheet->FormulaController().Calculate();
  EXPECT_EQ(FormulaText("E2"), QStringLiteral("=7"));
  EXPECT_EQ(Cell("E1")->AsFloat(), 2);
  Set("F1", QStringLiteral("=E2*10"));
  // The reference to E2 reads the array element 4 and not the 7 of the formula kept there, so this
  // is 40 and not 70.
  EXPECT_EQ(Cell("F1")->AsFloat(), 40);
}

// ---------------------------------------------------------------------------------------------
// Formula texts queued by a reader

TEST_F(CellFormulaBinding, QueuedTextsResolveIntoCellsOnceEverySheetExists)
{
  // Fills A1:A5 with 1 to 5.
  for (int row = 0; row < 5; ++row) Sheet().CreateCell(row, 0)->SetAsFloat(row + 1);
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  // Shared over B2:B5: each cell gets its own formula with the row shifted, so B5 holds =A5*2.
  queue.Add(Cell("B2"), QStringLiteral("=A2*2"), TRect(1, 1, 1, 4), true, false);
  // An array over D1:E1 instead: only D1 gets a formula, and E1 shows the second element, 2 * 1.
  queue.Add(Cell("D1"), QStringLiteral("={1,2}*A1"), TRect(3, 0, 4, 0), false, true);
  // The point gives the cell the text was written for, here A1. The target C1 lies two columns to
  // the right, so both relative references shift to column C. The sheet Later does not exist yet,
  // which is why the text has to wait in the queue.
  queue.Add(Cell("C1"), TPoint(0, 0), QStringLiteral("=Later!A1+A2"), TRect(), false, false);
  auto* later = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Later")));
  later->CreateCell(0, 2)->SetAsFloat(9);
  // Has to come after the sheet is added, or the name Later could not be found.
  queue.ResolveReferences();
  SpreadSheet->FormulaController().Calculate();

  struct {
    const char* Cell;
    QString Text;  // empty: no formula of its own
    double Value;
  } cases[] = {
      {"B2", QStringLiteral("=A2*2"), 4},        {"B3", QStringLiteral("=A3*2"), 6}, {"B5", QStringLiteral("=A5*2"), 10},
      {"D1", QStringLiteral("={1,2}*A1"), 1},    {"E1", QString(), 2},
      {"C1", QStringLiteral("=Later!C1+C2"), 9},  // written for A1, moved to C1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cell);
    EXPECT_EQ(FormulaText(c.Cell), c.Text);
    EXPECT_EQ(Cell(c.Cell)->AsFloat(), c.Value);
  }
  TRect area;
  EXPECT_EQ(Sheet().FindArrayFormula(0, 4, area), 2);
  EXPECT_EQ(area, TRect(3, 0, 4, 0));
}

// ---------------------------------------------------------------------------------------------
// Copies and moves

TEST_F(CellFormulaBinding, ACopiedFormulaShiftsItsRelativeReferences)
{
  auto* other = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Other")));
  for (int row = 0; row < 3; ++row) {
    Sheet().CreateCell(row, 0)->SetAsFloat(row + 1);
    other->CreateCell(row, 0)->SetAsFloat(100 * (row + 1));
  }
  Set("B1", QStringLiteral("=A1*10+$A$1"));
  struct {
    ThxSpreadSheetTableView* View;
    int Row, Column;
    QString Text;
    double Value;
  } cases[] = {
      {&Sheet(), 1, 1, QStringLiteral("=A2*10+$A$1"), 21},
      {&Sheet(), 2, 2, QStringLiteral("=B3*10+$A$1"), 1},
      {other, 2, 1, QStringLiteral("=A3*10+$A$1"), 3100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    ThxSpreadSheetCell* target = c.View->CreateCell(c.Row, c.Column);
    target->AssignData(*Cell("B1"));
    ASSERT_TRUE(target->IsFormula());
    EXPECT_EQ(target->AsFormula()->AsText(), c.Text);
    // The copy has to belong to its new cell; a formula still tied to B1 would work out its
    // references from there.
    EXPECT_EQ(target->AsFormula()->Cell(), target);
    SpreadSheet->FormulaController().Calculate();
    EXPECT_EQ(target->AsFloat(), c.Value);
  }
  // The source is unchanged.
  EXPECT_EQ(FormulaText("B1"), QStringLiteral("=A1*10+$A$1"));
  // The source and its three copies.
  EXPECT_EQ(SpreadSheet->FormulaController().FormulaCount(), 4);
}

TEST_F(CellFormulaBinding, ExchangedAndMovedCellsKeepTheirFormulasWorking)
{
  Set("A1", QStringLiteral("2"));
  Set("B1", QStringLiteral("=A1*3"));
  Set("B2", QStringLiteral("7"));
  // Rows and columns count from 0, so this swaps B1 with B2: the formula goes down and the 7 goes
  // up.
  Sheet().ExchangeCells(0, 1, 1, 1);
  ThxSpreadSheetCell* b2 = Cell("B2");
  ASSERT_TRUE(b2->IsFormula());
  EXPECT_EQ(b2->AsFormula()->Cell(), b2);
  EXPECT_EQ(Cell("B1")->AsFloat(), 7);
  SpreadSheet->FormulaController().Calculate();
  // Relative references are worked out from the anchor, so it has to follow the cell to its new
  // row, and below to row and column 4.
  EXPECT_EQ(b2->AsFormula()->Formula().AnchorRow(), 1);
  // A moved formula cell keeps its (relative) text and calculates from its new place.
  b2->SetPosition(4, 4);
  EXPECT_EQ(b2->AsFormula()->Formula().AnchorRow(), 4);
  EXPECT_EQ(b2->AsFormula()->Formula().AnchorColumn(), 4);
}

}  // namespace
