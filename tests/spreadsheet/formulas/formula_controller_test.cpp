/*
 * Drives the formula controller through a workbook with fake sheets: evaluation, cycles, array
 * formulas, reference updates and the function registry. Calculation tests put formulas into
 * cells, call Calculate and read the values back through the controller. Circular references do
 * not make Calculate throw; CheckCircularReferences reports them afterwards, so it has to follow
 * the calculation. The registry is reached through a global function and not through the fixture,
 * so what a test changes there can outlast it.
 */
#include "tests/spreadsheet/formulas/formula_test_support.h"

namespace {

class FormulaControllerTest : public ::testing::Test {
protected:
  TFormulaWorkbook W;
  // The error code is dropped, so a cell that failed shows up here only through an unexpected
  // value.
  Variant CellValue(int ARow, int AColumn)
  {
    Variant V;
    ThxSpreadSheetFormulaErrorCode E;
    W.Controller.GetCellValue(&W.Sheet1, ARow, AColumn, V, E);
    return V;
  }
};

TEST_F(FormulaControllerTest, EvaluatesReferencedFormulasOnDemand)
{
  W.SetFormula(W.Sheet1, 0, 0, QStringLiteral("=B1*2"));  // registered before the cell it reads
  W.SetFormula(W.Sheet1, 0, 1, QStringLiteral("=C1+1"));
  W.Sheet1.SetNumber(0, 2, 4);
  W.Controller.Calculate();
  // C1 = 4 gives B1 = 5 and then A1 = 10.
  EXPECT_EQ(CellValue(0, 0).ToDouble(), 10);
  EXPECT_NO_THROW(W.Controller.CheckCircularReferences());
}

TEST_F(FormulaControllerTest, TwoCellCycleWarnsOnce)
{
  W.SetFormula(W.Sheet1, 0, 0, QStringLiteral("=B1+1"));
  W.SetFormula(W.Sheet1, 0, 1, QStringLiteral("=A1+1"));
  W.Controller.Calculate();
  EXPECT_EQ(CellValue(0, 0).ToDouble(), 0);
  EXPECT_EQ(CellValue(0, 1).ToDouble(), 0);
  // The warning is given once per cycle: this call throws, and the later one stays quiet although
  // the cycle, and the text of its path, are still there.
  EXPECT_THROW(W.Controller.CheckCircularReferences(), EhxSpreadSheetCircularReferencesError);
  // An unrelated change: no second warning.
  W.Sheet1.SetNumber(5, 5, 1);
  W.Controller.Calculate();
  EXPECT_NO_THROW(W.Controller.CheckCircularReferences());
  EXPECT_FALSE(W.Controller.CircularReferencePathsAsString().isEmpty());
  // Removing the cycle resets the warning; creating it again warns again.
  W.SetFormula(W.Sheet1, 0, 1, QStringLiteral("=1"));
  W.Controller.Calculate();
  // The sheet is calculated and checked once without the cycle before the cycle comes back, which
  // makes the next warning a new one.
  EXPECT_NO_THROW(W.Controller.CheckCircularReferences());
  W.SetFormula(W.Sheet1, 0, 1, QStringLiteral("=A1+1"));
  W.Controller.Calculate();
  // The exception is caught by hand because its message is examined; ADD_FAILURE covers the case
  // where nothing is thrown.
  try {
    W.Controller.CheckCircularReferences();
    ADD_FAILURE() << "no warning";
  } catch (const EhxSpreadSheetCircularReferencesError& E) {
    EXPECT_TRUE(E.Message().endsWith(QStringLiteral("\r\n\r\nClick OK to create a circular reference and continue.")));
  }
}

TEST_F(FormulaControllerTest, IterationLimit)
{
  W.SetFormula(W.Sheet1, 0, 0, QStringLiteral("=A1+1"));
  // The limit is one more than the additions that take effect: with 6, the cell starts from 0,
  // gains 1 five times and ends at 5. The self-reference is then not reported as circular.
  W.Controller.SetMaxIterationCount(5 + 1);
  W.Controller.Calculate();
  EXPECT_EQ(CellValue(0, 0).ToDouble(), 5);
  EXPECT_NO_THROW(W.Controller.CheckCircularReferences());
}

TEST_F(FormulaControllerTest, ArrayFormulaFillsItsArea)
{
  auto* F = W.SetFormula(W.Sheet1, 0, 0, QStringLiteral("=7"));
  // The size is set before the formula is added to the controller, so its area is already known at
  // that point.
  F->SetArrayFormulaSize(QSize(2, 2));
  W.Controller.AddArrayFormula(F);
  W.Controller.Calculate();
  // A single value is repeated over the whole area. SlaveWrites holds what was written to the
  // cells other than the formula's own.
  for (auto Cell : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) EXPECT_EQ(W.Sheet1.SlaveWrites[Cell].ToDouble(), 7);
  TRect AArea;
  // The result tells the position in an area: 1 for the cell that holds the formula, 2 for another
  // cell of the area, 0 for a cell outside.
  EXPECT_EQ(W.Controller.FindArrayFormula(&W.Sheet1, 0, 0, AArea), 1);
  EXPECT_EQ(W.Controller.FindArrayFormula(&W.Sheet1, 1, 1, AArea), 2);
  EXPECT_EQ(W.Controller.FindArrayFormula(&W.Sheet1, 2, 2, AArea), 0);

  // A 2x2 array of values fills each cell with its element; a cell of the area that holds an
  // ordinary formula keeps it, and reading it gives the element.
  auto* G = W.SetFormula(W.Sheet1, 5, 0, QStringLiteral("={1,2;3,4}"));
  G->SetArrayFormulaSize(QSize(2, 2));
  W.Controller.AddArrayFormula(G);
  // This is B7, the lower right cell of the area A6:B7, so its element is 4. The cell keeps its
  // own formula object, yet reading it gives 4 and not 99.
  auto* AStray = W.SetFormula(W.Sheet1, 6, 1, QStringLiteral("=99"));
  W.Controller.Calculate();
  EXPECT_EQ((W.Sheet1.SlaveWrites[std::pair{5, 1}].ToDouble()), 2);
  EXPECT_EQ((W.Sheet1.SlaveWrites[std::pair{6, 0}].ToDouble()), 3);
  EXPECT_EQ(CellValue(6, 1).ToDouble(), 4);
  EXPECT_EQ(W.Sheet1.Cell(6, 1).Formula.get(), AStray);
}

TEST_F(FormulaControllerTest, LongChainsDoNotExhaustTheStack)
{
  // A running total registered from the bottom up: every formula needs the one above it first.
  const int ARows = 20000;
  W.Sheet1.SetNumber(0, 0, 1);
  // The 0-based ARow is also the 1-based number of the row above: ARow 1 writes =A1+1 into A2.
  // Starting from A1 = 1, each row adds 1, so A20000 is 20000. One nested call per reference would
  // go almost 20000 levels deep.
  for (int ARow = ARows - 1; ARow >= 1; --ARow) W.SetFormula(W.Sheet1, ARow, 0, QStringLiteral("=A") + QString::number(ARow) + QStringLiteral("+1"));
  W.Controller.Calculate();
  EXPECT_EQ(CellValue(ARows - 1, 0).ToDouble(), ARows);
  EXPECT_NO_THROW(W.Controller.CheckCircularReferences());
}

TEST_F(FormulaControllerTest, LongCyclesAreFound)
{
  const int ARows = 300;
  // Each cell reads the one below, and the remainder closes the ring: row index 0 reads A2, row
  // index 299 reads A1. The cycle can be seen only after following all 300 cells.
  for (int ARow = 0; ARow < ARows; ++ARow)
    W.SetFormula(W.Sheet1, ARow, 0, QStringLiteral("=A") + QString::number((ARow + 1) % ARows + 1) + QStringLiteral("+1"));
  W.Controller.Calculate();
  EXPECT_THROW(W.Controller.CheckCircularReferences(), EhxSpreadSheetCircularReferencesError);
}

TEST_F(FormulaControllerTest, UpdatesReferencesWhenRowsMove)
{
  // Parses the text as a formula in F21, applies one row change to its references and returns the
  // new text. Row arguments are 0-based and ALast is included; a deletion has no use for ATarget
  // and passes -1.
  auto Update = [&](const char* AText, ThxSpreadSheetFormulaUpdateReferencesMode AMode, int AFirst, int ALast, int ATarget) {
    auto F = W.Parse(QString::fromUtf8(AText), 20, 5);
    const TRect ARows = hxSpreadSheetMakeArea(0, AFirst, hxSpreadSheetMaxColumnIndex, ALast);
    if (!QString::fromUtf8(AText).contains(u'!')) {
      F->UpdateReferences(&W.Sheet2, ARows, AMode, TPoint(0, ATarget));  // another sheet: nothing moves
      EXPECT_EQ(F->AsText(), QString::fromUtf8(AText));
    }
    F->UpdateReferences(&W.Sheet1, ARows, AMode, TPoint(0, ATarget));
    // The formula's own cell (row 21) moves with the rows, as the sheet then tells it.
    int AAnchor = 20;
    // Inserting rows 2 to 3 with target 4 moves row 20 to 22; deleting rows 2 to 6 takes five rows
    // away and gives 15.
    if (AMode == urmInsert && AAnchor >= AFirst) AAnchor += ATarget - AFirst;
    if (AMode == urmDelete && AAnchor > ALast) AAnchor -= ALast - AFirst + 1;
    F->SetAnchor(AAnchor, 5);
    return F->AsText();
  };
  // Two rows inserted at row 3 (0-based 2; the rows behind them start at 4).
  EXPECT_EQ(Update("=SUM(A1:A5)", urmInsert, 2, 3, 4), QStringLiteral("=SUM(A1:A7)"));
  EXPECT_EQ(Update("=A5", urmInsert, 2, 3, 4), QStringLiteral("=A7"));
  EXPECT_EQ(Update("=SUM(A1:A5)", urmInsert, 0, 1, 2), QStringLiteral("=SUM(A3:A7)"));
  // Rows 3 to 7 deleted.
  EXPECT_EQ(Update("=SUM(A1:A5)", urmDelete, 2, 6, -1), QStringLiteral("=SUM(A1:A2)"));
  EXPECT_EQ(Update("=A9", urmDelete, 2, 6, -1), QStringLiteral("=A4"));
  EXPECT_EQ(Update("=A4", urmDelete, 2, 6, -1), QStringLiteral("=#REF!"));
  EXPECT_EQ(Update("=SUM(A1:A5)", urmDelete, 0, 9, -1), QStringLiteral("=SUM(#REF!)"));
  // A reference to another sheet stays.
  EXPECT_EQ(Update("='My Sheet'!A5", urmInsert, 2, 3, 4), QStringLiteral("='My Sheet'!A5"));
}

TEST_F(FormulaControllerTest, FunctionRegistry)
{
  ThxSpreadSheetFunctionsRepository& R = hxSpreadSheetGetFunctionsRepository();
  // The count and the positions are exact, so adding a function or changing the order of
  // registration means changing these numbers too.
  EXPECT_EQ(R.Count(), 457);
  EXPECT_EQ(R.Items(0)->Name, QStringLiteral("AVEDEV"));
  EXPECT_EQ(R.Items(104)->Name, QStringLiteral("ABS"));
  EXPECT_EQ(R.Items(R.Count() - 1)->Name, QStringLiteral("VALUE"));
  int AImplemented = 0;
  for (int I = 0; I < R.Count(); ++I) AImplemented += R.Items(I)->IsValid();
  EXPECT_GE(AImplemented, 4);  // SUM, SUMSQ, PRODUCT, SUBTOTAL and the packs registered so far
  // Lookup ignores case and the file prefix, so both spellings reach the same entry; the prefix
  // alone names nothing.
  EXPECT_EQ(R.GetInfoByName(u"_xlfn.IFERROR"), R.GetInfoByName(u"iferror"));
  EXPECT_NE(R.GetInfoByName(u"IFERROR"), nullptr);
  EXPECT_EQ(R.GetInfoByName(u"_xlfn."), nullptr);
  // Square brackets mark an optional parameter, dots an open-ended list, and a question mark
  // stands in place of the parameter list for BINOM.INV.
  EXPECT_EQ(R.GetInfoByName(u"ROUND")->ToString(), QStringLiteral("ROUND(value1, value2)"));
  EXPECT_EQ(R.GetInfoByName(u"TRUNC")->ToString(), QStringLiteral("TRUNC(value1, [value2])"));
  EXPECT_EQ(R.GetInfoByName(u"SUM")->ToString(), QStringLiteral("SUM(value1, ...)"));
  EXPECT_EQ(R.GetInfoByName(u"BINOM.INV")->ToString(), QStringLiteral("BINOM.INV(?)"));
  EXPECT_EQ(R.GetInfoByName(u"CEILING.MATH")->NamePtr->Name, std::string("sfnCeiling_Math"));
  EXPECT_EQ(R.GetInfoByName(u"CONFIDENCE"), nullptr);
  // 0 is a real function number here, so it cannot serve as a mark for a function without one.
  EXPECT_EQ(R.GetInfoByID(0)->Name, QStringLiteral("COUNT"));
  EXPECT_EQ(R.GetInfoByID(344)->Name, QStringLiteral("SUBTOTAL"));
  EXPECT_EQ(R.GetInfoByName(u"BITAND")->PrefixID, 1);
  EXPECT_EQ(R.GetInfoByName(u"DSUM")->Token, 41);
  EXPECT_EQ(R.GetInfoByName(u"DSUM")->TypeID, ftDatabase);
  // Unknown names read from files never take another function's BIFF number.
  ThxSpreadSheetFunctionInfo* AUnknown = R.AddUnknown(QStringLiteral("CONCAT"));
  EXPECT_EQ(R.GetInfoByID(0)->Name, QStringLiteral("COUNT"));
  EXPECT_EQ(R.GetInfoByName(u"concat"), AUnknown);
  R.Remove(hxResourceString{"", QString()});
}

TEST_F(FormulaControllerTest, PrefixIsWrittenOnlyWhileWriting)
{
  auto F = W.Parse(QStringLiteral("=IFNA(1,2)+BITAND(1,3)+DAYS(2,1)"));
  EXPECT_EQ(F->AsText(), QStringLiteral("=IFNA(1,2)+BITAND(1,3)+DAYS(2,1)"));
  // The flag takes effect when the text is made, not at parsing: the same formula object gives
  // both texts.
  W.Host.Writing = true;
  EXPECT_EQ(F->AsText(), QStringLiteral("=_xlfn.IFNA(1,2)+_xlfn.BITAND(1,3)+_xlfn.DAYS(2,1)"));
}

TEST_F(FormulaControllerTest, TranslatedFunctionNames)
{
  ThxResourceStringsMapLocalizer ALocalizer;
  ALocalizer.SetText(QStringLiteral("sfnSum"), QStringLiteral("Summe"));
  hxResourceStringsRepository().SetLocalizer(&ALocalizer);
  ThxSpreadSheetFunctionsRepository& R = hxSpreadSheetGetFunctionsRepository();
  class TControlSettings : public ThxSpreadSheetFormatSettings {
  public:
    // The localizer supplies "Summe", and the upper case made here is what the lookup of SUMME
    // relies on.
    QString GetFunctionName(const hxResourceString& AName) const override { return hxCoreLoadLocalizedResString(AName).toUpper(); }
  } AControlSettings;
  R.TranslationChanged(&AControlSettings);
  EXPECT_NE(R.GetInfoByName(u"SUMME"), nullptr);
  ThxSpreadSheetFormatSettings ABase;
  // The localizer is still set at this point, so finding SUM again depends on the change of
  // settings alone.
  R.TranslationChanged(&ABase);
  EXPECT_NE(R.GetInfoByName(u"SUM"), nullptr);
  // The localizer is a local variable handed over by address, so it is taken out before it goes
  // out of scope. The names are loaded again after that, so that no translation stays behind for
  // later tests.
  hxResourceStringsRepository().SetLocalizer(nullptr);
  R.TranslationChanged(nullptr);
}

}  // namespace
