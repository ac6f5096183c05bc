#include "tests/spreadsheet/formulas/formula_test_support.h"

namespace {

class FormulaEvaluationTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    W.Sheet1.SetNumber(0, 0, 2);                       // A1 = 2
    W.Sheet1.SetText(0, 1, QStringLiteral("x"));       // B1 = "x"
    W.Sheet1.SetError(0, 2, ecDivByZero);              // C1 = #DIV/0!
    W.Sheet1.SetError(0, 3, ecNA);                     // D1 = #N/A
    W.Sheet1.SetText(0, 4, QStringLiteral("2"));       // E1 = "2"
    W.Sheet1.SetNumber(1, 0, 3);                       // A2 = 3
    W.Sheet1.SetNumber(2, 0, 4);                       // A3 = 4
  }
  TFormulaWorkbook W;
};

TEST_F(FormulaEvaluationTest, OperatorsAndCoercion)
{
  const std::pair<const char*, const char*> ACases[] = {
      {"=1+\"2\"", "3"}, {"=1+\"x\"", "#VALUE!"}, {"=TRUE+1", "2"}, {"=Z9+Z10", "0"}, {"=1/0", "#DIV/0!"},
      {"=Z9/Z10", "#DIV/0!"}, {"=0^0", "#NUM!"}, {"=2^3^2", "64"}, {"=-2^2", "4"}, {"=-A1^2", "4"}, {"=--5", "5"},
      {"=+-5", "-5"}, {"=1&2", "\"12\""}, {"=\"a\"&TRUE", "\"aTRUE\""}, {"=\"a\"&1.5", "\"a1.5\""},
      {"=\"x\"&1/3", "\"x0.333333333\""}, {"=\"a\"=\"A\"", "TRUE"}, {"=\"b\">\"A\"", "TRUE"}, {"=1<\"a\"", "TRUE"},
      {"=\"a\"<TRUE", "TRUE"}, {"=Z9=\"\"", "TRUE"}, {"=Z9=0", "TRUE"}, {"=TRUE>5", "TRUE"}, {"=FALSE<TRUE", "TRUE"},
      {"=\"ab\"=\"a\"&\"b\"", "TRUE"}, {"=1+2&3", "\"33\""}, {"=10%", "0.1"}, {"=50%%", "0.005"},
      {"=#N/A+1", "#N/A"}, {"=C1+D1", "#N/A"}, {"=A1+B1", "#VALUE!"}, {"=A1+E1", "4"}, {"=(1+2)*3", "9"},
      {"=1E308*10", "#NUM!"}, {"=1E308/1E-10", "#NUM!"}, {"=(-8)^0.5", "#NUM!"}, {"=1+(-8)^0.5", "#NUM!"},
      {"=2*3+4", "10"}, {"=A1:A3", "#VALUE!"}, {"=Foo(1,2)", "#NAME?"}, {"=fooBar", "#NAME?"},
  };
  for (const auto& [AText, AExpected] : ACases)
    EXPECT_EQ(W.Eval(QString::fromUtf8(AText)), QString::fromUtf8(AExpected)) << AText;
}

TEST_F(FormulaEvaluationTest, ReferenceOperators)
{
  EXPECT_EQ(W.Eval(QStringLiteral("=A1:B2 C1:C5")), QStringLiteral("#NULL!"));
  EXPECT_EQ(W.Eval(QStringLiteral("=SUM(A1:B2 A2:C3)")), QStringLiteral("3"));  // the single cell A2
  EXPECT_EQ(W.Eval(QStringLiteral("=SUM((A1,A3))")), QStringLiteral("6"));       // a parenthesised list
  EXPECT_EQ(W.Eval(QStringLiteral("=SUM(A1:A2:A3)")), QStringLiteral("9"));
  EXPECT_EQ(W.Eval(QStringLiteral("=SUM(1:3)")), QStringLiteral("#DIV/0!"));  // row 1 holds C1's error
  EXPECT_EQ(W.Eval(QStringLiteral("=SUM(A:A)")), QStringLiteral("9"));
}

TEST_F(FormulaEvaluationTest, ImplicitIntersection)
{
  auto F = W.Parse(QStringLiteral("=A1:A3*10"), 1, 5);  // in row 2: A2
  EXPECT_EQ(W.ValueText(F->Value()), QStringLiteral("30"));
  F = W.Parse(QStringLiteral("=A1:A3*10"), 7, 5);  // outside the rows
  EXPECT_EQ(F->ActualErrorCode(), ecValue);
}

TEST_F(FormulaEvaluationTest, ArrayConstantsBroadcast)
{
  auto F = W.Parse(QStringLiteral("={1,2}+{10;20}"));
  ThxSpreadSheetFormulaResult* R = F->ResultValue();
  ASSERT_TRUE(R->Validate());
  ThxSpreadSheetFormulaToken* AArray = R->LastItem();
  ThxSpreadSheetFormulaErrorCode AError;
  ThxSpreadSheetFormulaTokenDimension D = AArray->GetDimension(AError);
  EXPECT_EQ(D.RowCount, 2);
  EXPECT_EQ(D.ColumnCount, 2);
  const double AExpected[2][2] = {{11, 12}, {21, 22}};
  for (int ARow = 0; ARow < 2; ++ARow)
    for (int AColumn = 0; AColumn < 2; ++AColumn) {
      Variant V;
      AArray->GetValueFromArray(ARow, AColumn, V, AError);
      EXPECT_EQ(AError, ecNone);
      EXPECT_EQ(V.ToDouble(), AExpected[ARow][AColumn]);
    }
  F = W.Parse(QStringLiteral("={1,2,3}+{1,2}"));
  AArray = F->ResultValue()->LastItem();
  Variant V;
  AArray->GetValueFromArray(0, 2, V, AError);
  EXPECT_EQ(AError, ecNA);
  EXPECT_EQ(W.Eval(QStringLiteral("=SUM({1,2}+{10;20})")), QStringLiteral("66"));
  EXPECT_EQ(W.Eval(QStringLiteral("={1,2;3}")), QStringLiteral("#VALUE!"));
  // In an array formula an area combines element by element.
  EXPECT_EQ(W.Eval(QStringLiteral("=SUM(A1:A3*2)"), true), QStringLiteral("18"));
}

// Beside an array constant in a plain cell, an area of an arithmetic operation or a join stands
// for its cell in the formula's row or column, as it does beside a single value; comparisons and
// array formulas combine the area element by element. The values are LibreOffice's for the same
// cells (A1:A20 holding 1 to 20, B1:H1 10 to 70).
TEST(FormulaArrayConstants, AnAreaBesideAnArrayInAPlainCellIsReadAtTheFormulasCell)
{
  TFormulaWorkbook W;
  for (int ARow = 0; ARow < 20; ++ARow) W.Sheet1.SetNumber(ARow, 0, ARow + 1);
  for (int AColumn = 1; AColumn < 8; ++AColumn) W.Sheet1.SetNumber(0, AColumn, AColumn * 10);
  struct TCase {
    int Row, Column;  // the formula's cell, from 0
    const char* Text;
    const char* Expected;
  };
  const TCase ACases[] = {
      {0, 12, "={1;2}*A1:A3", "1"},            {1, 12, "={1;2}*A1:A3", "2"},
      {2, 12, "=A1:A3*{1;2}", "3"},            {3, 12, "={1,2}*A1:A5", "4"},
      {4, 12, "=SUM({1;2}*A1:A5)", "15"},      {6, 12, "=({1;2}*A1:A10)+0", "7"},
      {7, 12, "={1;2}*{3;4}*A1:A10", "24"},    {10, 12, "={1;2}&A1:A20", "\"111\""},
      {13, 12, "=MAX({1;2}*A1:A20)", "28"},    {14, 12, "={1;2}*A:A", "15"},
      {18, 12, "={1;2}*A1:A20+A1:A20", "38"},  {24, 3, "={1;2}*B1:H1", "30"},
      {28, 12, "=ABS({-1;2}*A1:A30)", "0"},    {25, 3, "={1;2}*A1:H20", "#VALUE!"},
      {20, 12, "={1;2}*A1:A20", "#VALUE!"},    {21, 12, "=SUM({1;2}*A1:A3)", "#VALUE!"},
      // Kept element by element, as LibreOffice does.
      {5, 12, "=SUMPRODUCT({1;2}*A1:A2)", "5"}, {9, 12, "={1;2}=A1:A20", "TRUE"},
      {12, 12, "={5;2}>A1:A20", "TRUE"},        {15, 12, "={5;2}<>A1:A20", "TRUE"},
      {17, 12, "={1;2}^A1:A20", "1"},
  };
  for (const TCase& C : ACases) {
    ThxSpreadSheetCustomFormula* F = W.SetFormula(W.Sheet1, C.Row, C.Column, QString::fromUtf8(C.Text));
    W.Controller.Calculate();
    const ThxSpreadSheetFormulaErrorCode AError = F->ActualErrorCode();
    const QString AShown = AError != ecNone ? hxSpreadSheetErrorCodeToString(AError)
                                            : W.ValueText(W.Sheet1.Cell(C.Row, C.Column).GetValue());
    EXPECT_EQ(AShown, QString::fromUtf8(C.Expected)) << C.Text << " in row " << C.Row + 1;
  }
  // As an array formula the area meets the array element by element: {1;4;#N/A}.
  auto F = W.Parse(QStringLiteral("={1;2}*A1:A3"), 1, 12);
  F->SetArrayFormulaSize(QSize(1, 3));
  ThxSpreadSheetFormulaToken* AArray = F->ResultValue()->LastItem();
  ThxSpreadSheetFormulaErrorCode AError = ecNone;
  EXPECT_EQ(AArray->GetDimension(AError).RowCount, 3);
  Variant V;
  AArray->GetValueFromArray(1, 0, V, AError);
  EXPECT_EQ(V.ToDouble(), 4);
}

// An array worked out in a calculation holds at most four whole columns of items: beyond that the
// formula is #NUM! at once, where it used to take all the memory the process could get.
TEST(FormulaArrayConstants, AnArrayBeyondFourWholeColumnsIsANumberError)
{
  TFormulaWorkbook W;
  W.Sheet1.SetNumber(0, 0, 1);
  struct TCase {
    const char* Text;
    bool Array;
    const char* Expected;
  };
  const TCase ACases[] = {
      {"=SU:AAE={1;2}", false, "#NUM!"},          // 287 columns by 1048576 rows, compared item by item
      {"=A:XFD={1;2}", false, "#NUM!"},           // the whole sheet
      {"=SUM(A:E*{1;2})", true, "#NUM!"},         // five columns in an array formula
      {"=SUM(ABS(A:E))", true, "#NUM!"},          // a function over them
      {"=SUM(IF({1;0},A:E,0))", true, "#NUM!"},   // IF's items
      {"=SUM(A1:D2*{1;2})", true, "1"},           // small ones as before
      {"=SU:AAE*{1;2}", false, "#VALUE!"},        // a plain cell reads the area at its cell
  };
  for (const TCase& C : ACases) EXPECT_EQ(W.Eval(QString::fromUtf8(C.Text), C.Array), QString::fromUtf8(C.Expected)) << C.Text;
}

// A test function of one value: its argument negated.
void NegateProc(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant V;
  if (AResult.ExtractNumericParameter(V, AParams, 0)) AResult.AddValue(-V.ToDouble());
}

TEST_F(FormulaEvaluationTest, FunctionsBroadcastOverArrays)
{
  static const hxResourceString AName{"sfnTestNegate", QStringLiteral("TESTNEGATE")};
  ThxSpreadSheetFunctionsRepository& R = hxSpreadSheetGetFunctionsRepository();
  R.Add(AName, &NegateProc, std::vector{fpkValue}, frkValue, 255, ftCommon);
  auto F = W.Parse(QStringLiteral("=TESTNEGATE({-1,2})"));
  ThxSpreadSheetFormulaToken* AArray = F->ResultValue()->LastItem();
  ThxSpreadSheetFormulaErrorCode AError;
  ThxSpreadSheetFormulaTokenDimension D = AArray->GetDimension(AError);
  EXPECT_EQ(D.RowCount, 1);
  EXPECT_EQ(D.ColumnCount, 2);
  Variant V;
  AArray->GetValueFromArray(0, 1, V, AError);
  EXPECT_EQ(V.ToDouble(), -2);
  EXPECT_EQ(W.Eval(QStringLiteral("=SUM(TESTNEGATE({1,2;3,4}))")), QStringLiteral("-10"));
  // The call text stays as parsed after broadcasting.
  EXPECT_EQ(F->AsText(), QStringLiteral("=TESTNEGATE({-1,2})"));
  R.Remove(AName);
}

TEST_F(FormulaEvaluationTest, SumProductSumSqAndSubtotal)
{
  W.Sheet1.SetNumber(3, 0, 5);  // A4
  W.Sheet1.HiddenRows.insert(3);
  W.SetFormula(W.Sheet1, 4, 0, QStringLiteral("=SUBTOTAL(9,A1:A4)"));  // A5: skipped by other subtotals
  const std::pair<const char*, const char*> ACases[] = {
      {"=SUM(1,2,3)", "6"}, {"=SUM(A1:A3)", "9"}, {"=SUM(A1:B1)", "2"}, {"=SUM(\"3\",1)", "4"}, {"=SUM(\"x\",1)", "#VALUE!"},
      {"=SUM(A1:C1)", "#DIV/0!"}, {"=SUM()", "#N/A"}, {"=SUM(TRUE,1)", "2"}, {"=SUMSQ(A1:A3)", "29"}, {"=PRODUCT(A1:A3)", "24"},
      {"=PRODUCT(B1)", "0"}, {"=SUBTOTAL(9,A1:A5)", "14"}, {"=SUBTOTAL(109,A1:A5)", "9"}, {"=SUBTOTAL(1,A1:A4)", "3.5"},
      {"=SUBTOTAL(2,A1:E1)", "1"}, {"=SUBTOTAL(3,A1:B1)", "2"}, {"=SUBTOTAL(4,A1:A4)", "5"}, {"=SUBTOTAL(105,A1:A4)", "2"},
      {"=SUBTOTAL(6,A1:A3)", "24"}, {"=SUBTOTAL(10,A1:A3)", "1"}, {"=SUBTOTAL(11,A1:A3)", "0.6666666666666666"},
      {"=SUBTOTAL(12,A1:A3)", "#VALUE!"}, {"=SUBTOTAL(0,A1:A3)", "#VALUE!"}, {"=CUBESET(1)", "#NAME?"},
      {"=SUM(A1:A3)+SUM(1E308,1E308)", "#NUM!"},
  };
  for (const auto& [AText, AExpected] : ACases)
    EXPECT_EQ(W.Eval(QString::fromUtf8(AText)), QString::fromUtf8(AExpected)) << AText;
}

TEST_F(FormulaEvaluationTest, AreasSkipEmptyRuns)
{
  TFakeSheet& S = W.Sheet2;
  S.SetNumber(0, 0, 1);
  S.SetNumber(9, 0, 1);
  W.Sheet1.RowQueries = S.RowQueries = 0;
  auto F = std::make_unique<ThxSpreadSheetCustomFormula>(&W.Controller, &S);
  ThxSpreadSheetFormulaParser AParser(&W.Host);
  AParser.ParseFormula(QStringLiteral("=A1:A10"), F.get());
  struct TCounter : ThxSpreadSheetForEachData {
    int Visited = 0, Skipped = 0;
    bool PassEmptyCells(int ACount, const ThxSpreadSheetCellPosition&, ThxSpreadSheetFormulaErrorCode&) override
    {
      Skipped += ACount;
      return true;
    }
  } ACounter;
  ThxSpreadSheetFormulaErrorCode AError = ecNone;
  F->Tokens()->ForEachValue(
      [](const Variant&, bool, ThxSpreadSheetFormulaErrorCode&, const ThxSpreadSheetCellPosition*, ThxSpreadSheetForEachData* AData) {
        ++static_cast<TCounter*>(AData)->Visited;
        return true;
      },
      &ACounter, AError);
  EXPECT_EQ(ACounter.Visited, 2);
  EXPECT_EQ(ACounter.Skipped, 8);
  // Cells are visited column by column and the walk stops at the first error (A2, not B1).
  TFakeSheet& T = W.Sheet2;
  T.Cells.clear();
  T.SetNumber(0, 0, 1);
  T.SetError(1, 0, ecNA);
  T.SetError(0, 1, ecNUM);
  T.SetNumber(1, 1, 4);
  auto G = std::make_unique<ThxSpreadSheetCustomFormula>(&W.Controller, &T);
  AParser.ParseFormula(QStringLiteral("=SUM(A1:B2)"), G.get());
  EXPECT_EQ(G->ActualErrorCode(), ecNA);
}

}  // namespace
