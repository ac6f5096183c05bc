// Recalculation shortcuts: numbers concatenated as General text, area walks reading cell data
// directly, plain-number arithmetic and the reset of cached function results between runs.
#include "tests/spreadsheet/formulas/formula_test_support.h"

#include <cmath>

namespace {

TEST(FormulaRecalculation, ConcatenationWritesNumbersAsGeneralText)
{
  TFormulaWorkbook W;
  const double AValues[] = {0.5, 1.5, -2.5, 0.1, 0.0001, 0.00012345, 0.000099, 1e-5, 123456789, 123456789.5, 12345678.9,
                            999999999.5, 1e9, 1e10, 12345678901.0, 1.0 / 3, 2.0 / 3, -1.0 / 7, 1234.5678901, 0.123456789,
                            0.1234567891, 99999.99999, 1e15 + 0.3, 5e-324, 1e300, -0.0, 0.0, 3.14159, 2.675, 1e-4 + 1e-13};
  for (const double AValue : AValues) {
    W.Sheet1.SetNumber(0, 0, AValue);
    const QString AExpected = u'"' + hxSpreadSheetValueToConcatText(Variant(AValue), W.Host.Settings) + u'"';
    EXPECT_EQ(W.Eval(QStringLiteral("=\"\"&A1")), AExpected) << AValue;
    EXPECT_EQ(W.Eval(QStringLiteral("=A1&\"\"")), AExpected) << AValue;
  }
  W.Sheet1.Cell(0, 0).Value = Variant(42);  // an integer value
  EXPECT_EQ(W.Eval(QStringLiteral("=A1&\"|\"&TRUE")), QStringLiteral("\"42|TRUE\""));
}

TEST(FormulaRecalculation, ConcatenationOfTextsAndNumbersInEitherOrder)
{
  TFormulaWorkbook W;
  W.Host.Settings.SetDecimalSeparator(u',');
  W.Sheet1.SetNumber(0, 0, 1.5);                   // A1
  W.Sheet1.SetText(0, 1, QStringLiteral("ab"));    // B1
  W.Sheet1.SetNumber(0, 2, 1e10);                  // C1: beyond the short General texts
  const QString ALong = hxSpreadSheetValueToConcatText(Variant(1e10), W.Host.Settings);
  const std::pair<QString, QString> ACases[] = {
      {QStringLiteral("=A1&B1"), QStringLiteral("\"1,5ab\"")},
      {QStringLiteral("=B1&A1"), QStringLiteral("\"ab1,5\"")},
      {QStringLiteral("=B1&B1&A1&A1"), QStringLiteral("\"abab1,51,5\"")},
      {QStringLiteral("=A1&\" \"&C1"), QStringLiteral("\"1,5 ") + ALong + u'"'},
      {QStringLiteral("=C1&A1"), u'"' + ALong + QStringLiteral("1,5\"")},
      {QStringLiteral("=\"\"&\"\""), QStringLiteral("\"\"")},
  };
  for (const auto& [AText, AExpected] : ACases) EXPECT_EQ(W.Eval(AText), AExpected) << AText.toStdString();
  // The operand texts are left as they were.
  EXPECT_EQ(W.Eval(QStringLiteral("=B1")), QStringLiteral("\"ab\""));
}

TEST(FormulaRecalculation, PlainNumberComparisonsAndSums)
{
  TFormulaWorkbook W;
  W.Sheet1.SetNumber(0, 0, 2.5);                // A1
  W.Sheet1.Cell(0, 1).Value = Variant(3);       // B1: an integer value
  W.Sheet1.Cell(0, 1).DataType = cdtFloat;
  W.Sheet1.SetNumber(0, 2, std::nan(""));       // C1: not a number
  W.Sheet1.SetNumber(0, 3, 3.0);                // D1
  W.Sheet1.SetText(0, 4, QStringLiteral("7"));  // E1: a text, skipped by the aggregates
  const std::pair<const char*, const char*> ACases[] = {
      {"=A1<B1", "TRUE"}, {"=A1<=A1", "TRUE"}, {"=A1=B1", "FALSE"}, {"=B1=D1", "TRUE"}, {"=B1>=D1", "TRUE"},
      {"=A1>B1", "FALSE"}, {"=A1<>B1", "TRUE"}, {"=D1<>B1", "FALSE"}, {"=-0=0", "TRUE"}, {"=C1>1", "#VALUE!"},
      {"=C1=C1", "#VALUE!"}, {"=IF(B1>A1,B1-A1,0)", "0.5"}, {"=SUM(A1,B1,D1)", "8.5"}, {"=SUM(B1,B1)", "6"},
      {"=SUM(A1:B1,E1)", "5.5"}, {"=AVERAGE(A1:B1,D1:E1)", "2.83333333333333"}, {"=COUNT(A1:E1)", "4"},
      {"=SUMSQ(A1,B1)", "15.25"}, {"=PRODUCT(A1,D1)", "7.5"},
  };
  for (const auto& [AText, AExpected] : ACases) {
    const QString AResult = W.Eval(QString::fromUtf8(AText));
    if (QString::fromUtf8(AExpected).startsWith(u'#') || !AResult.at(0).isDigit())
      EXPECT_EQ(AResult, QString::fromUtf8(AExpected)) << AText;
    else
      EXPECT_NEAR(AResult.toDouble(), QString::fromUtf8(AExpected).toDouble(), 1e-12) << AText;
  }
  // The sum of integers stays an integer; a double makes the total a double.
  EXPECT_TRUE(W.Parse(QStringLiteral("=SUM(B1,B1)"))->Value().IsInteger());
  EXPECT_TRUE(W.Parse(QStringLiteral("=SUM(B1,A1)"))->Value().IsFloat());
}

TEST(FormulaRecalculation, PlainNumberArithmetic)
{
  TFormulaWorkbook W;
  W.Sheet1.SetNumber(0, 0, 2.5);            // A1
  W.Sheet1.Cell(0, 1).Value = Variant(3);   // B1: an integer value
  W.Sheet1.Cell(0, 1).DataType = cdtFloat;
  W.Sheet1.SetNumber(0, 2, 1e308);          // C1
  const std::pair<const char*, const char*> ACases[] = {
      {"=A1+B1", "5.5"}, {"=B1-A1", "0.5"}, {"=A1*B1", "7.5"}, {"=B1*B1", "9"}, {"=C1*10", "#NUM!"}, {"=C1+C1", "#NUM!"},
      {"=-C1-C1", "#NUM!"}, {"=A1/B1", "0.833333333333333"}, {"=A1-A1", "0"},
  };
  for (const auto& [AText, AExpected] : ACases) {
    const QString AResult = W.Eval(QString::fromUtf8(AText));
    if (QString::fromUtf8(AExpected).startsWith(u'#'))
      EXPECT_EQ(AResult, QString::fromUtf8(AExpected)) << AText;
    else
      EXPECT_NEAR(AResult.toDouble(), QString::fromUtf8(AExpected).toDouble(), 1e-12) << AText;
  }
  // Two integers keep the variant's integer result.
  auto F = W.Parse(QStringLiteral("=B1*B1"));
  EXPECT_TRUE(F->Value().IsInteger());
}

// The same sums with and without an array formula on the sheet (which makes every cell read
// through the array formulas first).
TEST(FormulaRecalculation, AreaWalksReadCellsOnceWithOrWithoutArrayFormulas)
{
  for (const bool AWithArray : {false, true}) {
    TFormulaWorkbook W;
    W.Sheet1.SetNumber(0, 0, 1);                       // A1
    W.Sheet1.SetNumber(1, 0, 2);                       // A2
    W.Sheet1.SetText(2, 0, QStringLiteral("5"));       // A3: a text, skipped by SUM
    W.Sheet1.Cell(3, 0).DataType = cdtFloat;           // A4: a text in a number cell reads as a number
    W.Sheet1.Cell(3, 0).Value = Variant(QStringLiteral("10"));
    W.Sheet1.SetNumber(7, 0, 100);                     // A8, after a gap of empty rows
    W.Sheet1.SetNumber(0, 1, 1000);                    // B1
    W.Sheet1.SetNumber(9, 1, 10000);                   // B10
    W.SetFormula(W.Sheet1, 4, 1, QStringLiteral("=A1*3"));  // B5: a formula read on demand
    if (AWithArray) {
      ThxSpreadSheetCustomFormula* AArray = W.SetFormula(W.Sheet1, 20, 5, QStringLiteral("={7,8}"));
      AArray->SetArrayFormulaSize(QSize(2, 1));
      W.Controller.AddArrayFormula(AArray);
    }
    ThxSpreadSheetCustomFormula* ASum = W.SetFormula(W.Sheet1, 0, 3, QStringLiteral("=SUM(A1:B10)"));
    ThxSpreadSheetCustomFormula* AAverage = W.SetFormula(W.Sheet1, 1, 3, QStringLiteral("=AVERAGE(A1:A8)"));
    ThxSpreadSheetCustomFormula* ACount = W.SetFormula(W.Sheet1, 2, 3, QStringLiteral("=COUNT(A1:A9)"));
    ThxSpreadSheetCustomFormula* ARow = W.SetFormula(W.Sheet1, 3, 3, QStringLiteral("=SUM(A1:C1)"));
    W.Controller.Calculate();
    EXPECT_EQ(W.ValueText(ASum->Value()), QStringLiteral("11116")) << AWithArray;
    EXPECT_EQ(W.ValueText(AAverage->Value()), QStringLiteral("28.25")) << AWithArray;
    EXPECT_EQ(W.ValueText(ACount->Value()), QStringLiteral("4")) << AWithArray;
    EXPECT_EQ(W.ValueText(ARow->Value()), QStringLiteral("1001")) << AWithArray;
  }
}

// Function results cached during one run never reach the next, also in cycles and chains that
// evaluate formulas out of their order: each run gives what a fresh workbook gives.
TEST(FormulaRecalculation, RunsAgreeWithAFreshWorkbook)
{
  auto Fill = [](TFormulaWorkbook& W, double AValue) {
    W.Sheet1.SetNumber(0, 0, AValue);                                   // A1
    W.SetFormula(W.Sheet1, 0, 1, QStringLiteral("=SUM(A1,C1)+1"));      // B1 reads C1 ahead of its slot
    W.SetFormula(W.Sheet1, 0, 2, QStringLiteral("=MAX(A1,0)*2"));       // C1
    W.SetFormula(W.Sheet1, 1, 1, QStringLiteral("=SUM(C2)+A1"));        // B2 and C2: a cycle
    W.SetFormula(W.Sheet1, 1, 2, QStringLiteral("=SUM(B2)+1"));
    W.SetFormula(W.Sheet1, 2, 1, QStringLiteral("=IF(B1>3,SUM(B1,C1),-1)"));
  };
  // Without iteration (the cycle is cut) and with three iterations.
  for (const int AMaxIterationCount : {1, 3 + 1}) {
    TFormulaWorkbook W;
    W.Controller.SetMaxIterationCount(AMaxIterationCount);
    Fill(W, 1);
    W.Controller.Calculate();
    for (const double AValue : {2.0, -5.0, 0.5}) {
      W.Sheet1.SetNumber(0, 0, AValue);
      W.Controller.Calculate();
      TFormulaWorkbook AFresh;
      AFresh.Controller.SetMaxIterationCount(AMaxIterationCount);
      Fill(AFresh, AValue);
      AFresh.Controller.Calculate();
      for (int ARow = 0; ARow < 3; ++ARow)
        for (int AColumn = 1; AColumn < 3; ++AColumn) {
          Variant V1, V2;
          ThxSpreadSheetFormulaErrorCode E1, E2;
          W.Controller.GetCellValue(&W.Sheet1, ARow, AColumn, V1, E1);
          AFresh.Controller.GetCellValue(&AFresh.Sheet1, ARow, AColumn, V2, E2);
          EXPECT_EQ(W.ValueText(V1), AFresh.ValueText(V2)) << AValue << " at " << ARow << "," << AColumn;
          EXPECT_EQ(E1, E2);
        }
    }
  }
}

TEST(FormulaRecalculation, EveryRunSeesTheNewData)
{
  TFormulaWorkbook W;
  W.Sheet1.SetNumber(0, 0, 1);
  W.Sheet1.SetNumber(1, 0, 2);
  ThxSpreadSheetCustomFormula* ASum = W.SetFormula(W.Sheet1, 0, 1, QStringLiteral("=1+SUM(A1:A2)"));
  ThxSpreadSheetCustomFormula* APlain = W.SetFormula(W.Sheet1, 1, 1, QStringLiteral("=A1*2"));
  ThxSpreadSheetCustomFormula* AText = W.SetFormula(W.Sheet1, 2, 1, QStringLiteral("=A1&\"-\"&B2"));
  for (int ARun = 0; ARun < 3; ++ARun) {
    W.Sheet1.SetNumber(0, 0, 1 + ARun * 0.5);
    W.Controller.Calculate();
    EXPECT_DOUBLE_EQ(ASum->Value().ToDouble(), 4 + ARun * 0.5);
    EXPECT_DOUBLE_EQ(APlain->Value().ToDouble(), 2 + ARun);
    EXPECT_EQ(AText->Value().StringValue(),
              hxSpreadSheetValueToConcatText(Variant(1 + ARun * 0.5), W.Host.Settings) + u'-' +
                  hxSpreadSheetValueToConcatText(Variant(2.0 + ARun), W.Host.Settings));
  }
  // A formula given new tokens finds its function calls again.
  ThxSpreadSheetFormulaParser AParser(&W.Host);
  ASSERT_TRUE(AParser.ParseFormula(QStringLiteral("=SUM(A1:A2)*10"), APlain));
  W.Controller.Calculate();
  EXPECT_DOUBLE_EQ(APlain->Value().ToDouble(), 40);
  W.Sheet1.SetNumber(1, 0, 4);
  W.Controller.Calculate();
  EXPECT_DOUBLE_EQ(APlain->Value().ToDouble(), 60);
}

}  // namespace
