// The aggregate worksheet functions over a small workbook: counts, averages, dispersion, order
// statistics, conditional aggregates, paired arrays, array sums and the matrix product.
#include "spreadsheet/formulas/functions/statistical_functions.h"
#include "spreadsheet/formulas/formula_engine.h"
#include "tests/spreadsheet/formulas/formula_test_support.h"

#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each test, so each one starts from the same cells. The expected
// values below are worked out from these cells, so changing a cell here means checking every
// formula whose range covers it.
class StatAggregates : public testing::Test {
protected:
  void SetUp() override
  {
    RegisterFormulaEngine();
    ThxSpreadSheetFunctionsRepository& repository = hxSpreadSheetGetFunctionsRepository();
    hxSpreadSheetRegisterStatisticalFunctions(repository);
    hxSpreadSheetRegisterMathFunctions(repository);
    hxSpreadSheetRegisterCompatibilityFunctions(repository);
    TFakeSheet& s = Book.Sheet1;
    // Rows and columns count from 0 here and the formulas use A1 notation, so the last pass sets
    // (3, 0), which is A4, to 4.
    for (int r = 0; r < 4; ++r) s.SetNumber(r, 0, r + 1);  // A1:A4 1..4
    s.SetNumber(0, 1, 2);                                  // B1:B3 2, "x", blank
    s.SetText(1, 1, QStringLiteral("x"));
    // The error sits in C2, so C1:C2 shows whether a function passes an error on, while C3:C4
    // tests text and TRUE without it.
    s.SetNumber(0, 2, 5);                                  // C1:C4 5, #DIV/0!, text, TRUE
    s.SetError(1, 2, ecDivByZero);
    s.SetText(2, 2, QStringLiteral("text"));
    SetBoolean(s, 3, 2, true);
    s.SetNumber(0, 3, 1);                                  // D1:D3 1, "a", TRUE; D4:D10 blank
    s.SetText(1, 3, QStringLiteral("a"));
    SetBoolean(s, 2, 3, true);
    s.SetText(0, 4, QStringLiteral("Apple"));              // E1:E3
    s.SetText(1, 4, QStringLiteral("APPLE"));
    s.SetText(2, 4, QStringLiteral("banana"));
    for (int r = 0; r < 3; ++r) s.SetNumber(r, 5, 10 * (r + 1));  // F1:F3 10, 20, 30
    // A range with no number in it separates the empty results: 0 for MAX, #DIV/0! for AVERAGE,
    // #NUM! for MEDIAN. The A variants still count each text as 0.
    s.SetText(0, 6, QStringLiteral("t1"));                 // G1:G2 text only
    s.SetText(1, 6, QStringLiteral("t2"));
    s.SetNumber(0, 7, 1);                                  // H1:H3 1, 3, a formatted blank cell
    s.SetNumber(1, 7, 3);
    // This cell exists but holds nothing. If it counted as 0, STDEVA(H1:H3) would see 1, 3, 0 and
    // differ from STDEV.S(1,3).
    s.Cell(2, 7).DataType = cdtBlank;
    // The second sheet: row 2 hidden, a SUBTOTAL cell below its values.
    TFakeSheet& h = Book.Sheet2;
    // The formulas reach this sheet as 'My Sheet'. A1 and A2 hold 1 and 2, and A3 holds their
    // subtotal of 3, so a sum over A1:A3 that took in A3 would give 6.
    h.SetNumber(0, 0, 1);
    h.SetNumber(1, 0, 2);
    for (int r = 0; r < 4; ++r) h.SetNumber(r, 1, std::vector<double>{1, 2, 5, 9}[size_t(r)]);
    // A row index from 0: this hides row 2, and with it the 2 in A2 and the 2 in B2.
    h.HiddenRows.insert(1);
    Book.SetFormula(h, 2, 0, QStringLiteral("=SUBTOTAL(9,A1:A2)"));
  }
  // Undoes the registration made in SetUp, so that it does not last into the next test.
  void TearDown() override { UnregisterFormulaEngine(); }

  static void SetBoolean(TFakeSheet& ASheet, int ARow, int AColumn, bool AValue)
  {
    ASheet.Cell(ARow, AColumn).DataType = cdtBoolean;
    ASheet.Cell(ARow, AColumn).Value = Variant(AValue);
  }

  // The elements of an array result, row after row.
  std::vector<std::string> EvalArray(const QString& AText, bool AArrayFormula = false)
  {
    auto f = Book.Parse(AText);
    // Makes the formula evaluate as one entered over an area of cells. The size does not shape the
    // result: COUNTIF with two criteria still returns 1x2, not 4x4.
    if (AArrayFormula) f->SetArrayFormulaSize(QSize(4, 4));
    ThxSpreadSheetFormulaResult* result = f->ResultValue();
    std::vector<std::string> items;
    // When the whole formula fails, the list is the error text alone, with no size in front. An
    // error in a single element appears after the size instead.
    if (!result->Validate())
      return {hxSpreadSheetErrorCodeToString(result->ErrorCode()).toStdString()};
    auto* array = dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(result->LastItem());
    if (!array)
      return {"<no array>"};
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    const ThxSpreadSheetFormulaTokenDimension d = array->GetDimension(error);
    // The size comes first, rows before columns, so a row and a column with the same elements do
    // not compare equal.
    items.push_back(std::to_string(d.RowCount) + "x" + std::to_string(d.ColumnCount));
    for (int r = 0; r < d.RowCount; ++r)
      for (int c = 0; c < d.ColumnCount; ++c) {
        Variant v;
        // Cleared for each element, so that an error in one cannot be reported for the next.
        error = ecNone;
        array->GetValueAsArrayItem(r, c, v, error);
        items.push_back(error != ecNone ? hxSpreadSheetErrorCodeToString(error).toStdString()
                                        : TFormulaWorkbook::ValueText(v).toStdString());
      }
    return items;
  }

  TFormulaWorkbook Book;
};

struct TCase {
  const char* Formula;
  const char* Expected;
};

// Results are compared as text, so an expected number must be written exactly as Eval prints it. A
// mismatch is reported with its formula and the remaining cases still run.
void ExpectAll(TFormulaWorkbook& ABook, std::initializer_list<TCase> ACases)
{
  for (const TCase& c : ACases)
    EXPECT_EQ(ABook.Eval(QString::fromUtf8(c.Formula)).toStdString(), c.Expected) << c.Formula;
}

TEST_F(StatAggregates, CountsAveragesAndExtremes)
{
  // Text typed as an argument is an error for MAX and AVERAGE, but text in a cell is skipped.
  // VARA(B1:B3) reads 2 and 0 and skips the blank: the mean is 1 and the squared deviations sum to
  // 2, giving 2 over n-1 and 1 over n for VARPA. The extremes around 3E9 lie outside the 32-bit
  // integer range, so a starting value of that size would win. The product of the GEOMEAN
  // arguments passes 1E600 on the way, beyond a double, though the result is only 1E+100.
  ExpectAll(Book, {
      {"=MAX(-3E9,-4E9)", "-3E+09"}, {"=MIN(3E9,4E9)", "3E+09"}, {"=MAX(G1:G2)", "0"}, {"=MIN(G1:G2)", "0"},
      {"=MAXA(C3:C4)", "1"}, {"=MINA(C3:C4)", "0"}, {"=MAX(C3:C4)", "0"}, {"=MAX(1,\"a\")", "#VALUE!"},
      {"=COUNT(C1:C2)", "1"}, {"=SUM(C1:C2)", "#DIV/0!"}, {"=COUNT(1,\"a\",1/0)", "1"}, {"=COUNTA(C1:C4)", "4"},
      {"=COUNTBLANK(D1:D10)", "7"}, {"=COUNTBLANK(B1:B4)", "2"}, {"=PRODUCT(G1:G2)", "0"}, {"=PRODUCT(A1:A4)", "24"},
      {"=AVERAGE(G1:G2)", "#DIV/0!"}, {"=AVERAGEA(G1:G2)", "0"}, {"=AVERAGEA(B1:B3)", "1"}, {"=AVERAGE(1,\"a\")", "#VALUE!"},
      {"=AVERAGE(A1:A4,C2)", "#DIV/0!"}, {"=AVEDEV(G1:G2)", "#NUM!"}, {"=DEVSQ(G1:G2)", "0"}, {"=DEVSQ(A1:A4)", "5"},
      {"=VAR.S(5)", "#DIV/0!"}, {"=VAR.P(5)", "0"}, {"=VARA(B1:B3)", "2"}, {"=VARPA(B1:B3)", "1"},
      {"=SKEW(1,2)", "#DIV/0!"}, {"=SKEW.P(1,2)", "#DIV/0!"}, {"=SKEW(2,2,2)", "#DIV/0!"},
      {"=GEOMEAN(4,0)", "#NUM!"}, {"=GEOMEAN(2,8)", "4"}, {"=GEOMEAN(G1:G2)", "#NUM!"}, {"=GEOMEAN(1E300,1E300,1E-300)", "1E+100"},
      {"=STANDARDIZE(1,0,0)", "#NUM!"},
  });
  // A formatted blank cell counts nowhere; the legacy names compute like their counterparts.
  EXPECT_EQ(Book.Eval("=STDEVA(H1:H3)"), Book.Eval("=STDEV.S(1,3)"));
  // These values have mean 5 and squared deviations summing to 32, so dividing by n gives 4 and by
  // n-1 gives 32/7. A legacy name tied to the wrong divisor would show.
  EXPECT_EQ(Book.Eval("=STDEV(2,4,4,4,5,5,7,9)"), Book.Eval("=STDEV.S(2,4,4,4,5,5,7,9)"));
  EXPECT_EQ(Book.Eval("=VARP(2,4,4,4,5,5,7,9)"), Book.Eval("=VAR.P(2,4,4,4,5,5,7,9)"));
  // Hidden rows count for SKEW like for every statistic outside SUBTOTAL 101..111.
  EXPECT_EQ(Book.Eval("=SKEW('My Sheet'!B1:B4)"), Book.Eval("=SKEW(1,2,5,9)"));
}

TEST_F(StatAggregates, SubtotalFiltersHiddenRowsAndNestedSubtotals)
{
  // Codes 1 to 11 keep hidden rows and 101 to 111 leave them out; both skip the nested subtotal.
  // Code 110 sees 1, 5, 9: mean 5, squared deviations 32, over 2 is 16. Code 10 also sees the
  // hidden 2 and gives 38.75 / 3.
  ExpectAll(Book, {
      {"=SUBTOTAL(9,'My Sheet'!A1:A3)", "3"}, {"=SUBTOTAL(109,'My Sheet'!A1:A3)", "1"},
      {"=SUBTOTAL(2,'My Sheet'!A1:A3)", "2"}, {"=SUBTOTAL(102,'My Sheet'!A1:A3)", "1"},
      {"=SUBTOTAL(104,'My Sheet'!A1:A3)", "1"}, {"=SUBTOTAL(4,'My Sheet'!A1:A3)", "2"},
      {"=SUBTOTAL(1,A1:A4)", "2.5"}, {"=SUBTOTAL(3,C1:C4)", "4"}, {"=SUBTOTAL(6,A1:A4)", "24"},
      {"=SUBTOTAL(11,A1:A4)", "1.25"}, {"=SUBTOTAL(110,'My Sheet'!B1:B4)", "16"}, {"=SUBTOTAL(10,'My Sheet'!B1:B4)", "12.916666666666666"},
      {"=SUBTOTAL(12,A1:A4)", "#VALUE!"}, {"=SUBTOTAL(0,A1:A4)", "#VALUE!"}, {"=SUBTOTAL(9,C1:C2)", "#DIV/0!"},
  });
}

TEST_F(StatAggregates, OrderStatistics)
{
  // Ranks and quartile numbers are cut to whole numbers: 1.9 asks LARGE for the first value, and
  // 0.5 becomes 0, which SMALL rejects. QUARTILE.INC refuses -0.5 although cutting it would give a
  // valid 0. PERCENTILE.EXC looks at position p*(n+1), which must lie from 1 to n: with four
  // values 0.8 gives 4, the last one, while 0.81 gives 4.05 and fails. RANK.AVG shares ranks 2 and
  // 3 between the equal values as 2.5.
  ExpectAll(Book, {
      {"=MEDIAN(1,2,3,4)", "2.5"}, {"=MEDIAN(G1:G2)", "#NUM!"}, {"=MEDIAN(A1:A4,C1:C2)", "#DIV/0!"},
      {"=LARGE({3,1,2},1.9)", "3"}, {"=LARGE({3,1,2},4)", "#NUM!"}, {"=SMALL({3,1,2},0.5)", "#NUM!"},
      {"=PERCENTILE.INC({1,2,3,4},0.5)", "2.5"}, {"=PERCENTILE.INC({7},0.3)", "7"}, {"=PERCENTILE.INC(G1:G2,0.5)", "#NUM!"},
      {"=PERCENTILE.EXC({1,2,3,4},0.1)", "#NUM!"}, {"=PERCENTILE.EXC({1,2,3,4},0.5)", "2.5"},
      {"=PERCENTILE.EXC({1,2,3,4},0.8)", "4"}, {"=PERCENTILE.EXC({1,2,3,4},0.81)", "#NUM!"},
      {"=QUARTILE.EXC(A1:A4,0)", "#NUM!"}, {"=QUARTILE.EXC(A1:A4,4)", "#NUM!"}, {"=QUARTILE.EXC(A1:A4,2.9)", "2.5"},
      {"=QUARTILE.INC(A1:A4,4.7)", "4"}, {"=QUARTILE.INC(A1:A4,-0.5)", "#NUM!"}, {"=QUARTILE.INC(A1:A4,5)", "#NUM!"},
      {"=RANK.EQ(2,{1,2,2,3})", "2"}, {"=RANK.AVG(2,{1,2,2,3})", "2.5"}, {"=RANK.EQ(2,{1,2,2,3},1)", "2"},
      {"=RANK.AVG(2,{1,2,2,3},1)", "2.5"}, {"=RANK.EQ(5,{1,2})", "#N/A"}, {"=RANK.EQ(1,G1:G2)", "#N/A"},
      {"=RANK(3,{1,2,3})", "1"}, {"=RANK(3,A1:A4,1)", "3"},
      {"=MODE.SNGL(1,2,2,3,3)", "2"}, {"=MODE.SNGL(1,2,3)", "#N/A"}, {"=MODE.SNGL(1,\"a\")", "#VALUE!"},
      {"=MODE.SNGL(1,TRUE,1)", "#VALUE!"}, {"=MODE.SNGL(A1:A4)", "#N/A"}, {"=MODE.SNGL(G1:G2)", "#N/A"},
      {"=MODE.SNGL(C1:C2,5)", "#DIV/0!"},
  });
  // Values closer than 1E-10 form one group, which keeps its first value.
  EXPECT_NEAR(Book.Parse("=MODE.SNGL(0.1+0.2,0.3)")->ResultValue()->Value().ToDouble(), 0.3, 1E-15);
  // Both 2 and 3 occur twice, so both are returned, as a column in order of first appearance;
  // MODE.SNGL gives only the 2.
  EXPECT_EQ(EvalArray("=MODE.MULT(1,2,2,3,3)"), (std::vector<std::string>{"2x1", "2", "3"}));
}

TEST_F(StatAggregates, ConditionalAggregates)
{
  // A text criterion must match the whole cell, ignoring case, so "ap" finds nothing and "a*"
  // finds both apples. AVERAGEIF stretches F1 to the size of A1:A3 and averages 10, 20, 30,
  // whereas AVERAGEIFS rejects ranges of unequal size. In the SUMIFS case rows 2 and 3 pass the
  // first condition and rows 1 and 2 the second, leaving the 20 of row 2.
  ExpectAll(Book, {
      {"=COUNTIF(E1:E3,\"apple\")", "2"}, {"=COUNTIF(E1:E3,\"a*\")", "2"}, {"=COUNTIF(E1:E3,\"?PPLE\")", "2"},
      {"=COUNTIF(E1:E3,\"*an*\")", "1"}, {"=COUNTIF(E1:E3,\"ap\")", "0"},
      {"=COUNTIF(C1:C4,\">4\")", "1"},  // the text, the error and the Boolean are no numbers above 4
      {"=COUNTIF(C1:C4,TRUE)", "1"}, {"=COUNTIF(A1:A4,\">=2\")", "3"}, {"=COUNTIF(A1:A4,\"<>2\")", "3"},
      {"=COUNTIF(B1:B4,\"\")", "2"}, {"=COUNTIF(B1:B4,\"<>\")", "2"}, {"=COUNTIF(D1:D10,\"\")", "7"},
      {"=COUNTIF(D1:D10,\"<>5\")", "10"}, {"=COUNTIF(A1:A4,B3)", "0"},
      {"=AVERAGEIF(A1:A3,\">0\",F1)", "20"}, {"=AVERAGEIF(A1:A4,\">9\")", "#DIV/0!"}, {"=SUMIF(A1:A4,\">9\")", "0"},
      {"=SUMIF(E1:E3,\"apple\",F1:F3)", "30"}, {"=SUMIF(A1:A4,\">2\")", "7"}, {"=AVERAGEIF(E1:E3,\"b*\",F1:F3)", "30"},
      {"=SUMIF({1,2},\">1\")", "#N/A"},
      {"=AVERAGEIFS(F1:F3,A1:A3,\">1\",A1:A2,\">0\")", "#VALUE!"}, {"=AVERAGEIFS(F1:F3,A1:A3,\">1\",A1:A3)", "#N/A"},
      {"=AVERAGEIFS(F1:F3,A1:A2,\">1\")", "#VALUE!"}, {"=AVERAGEIFS(F1:F3,A1:A3,\">1\")", "25"},
      {"=COUNTIFS(A1:A3,\">1\",F1:F3,\"<30\")", "1"}, {"=COUNTIFS(A1:A3,\">1\",F1:F3)", "#N/A"},
      {"=SUMIFS(F1:F3,A1:A3,\">=2\",E1:E3,\"A*\")", "20"}, {"=SUMIFS(F1:F3,A1:A3)", "#N/A"},
  });
  // Entered as an array formula, one count per criterion.
  EXPECT_EQ(EvalArray("=COUNTIF(A1:A4,{\">1\",\">2\"})", true), (std::vector<std::string>{"1x2", "3", "2"}));
  // The semicolon makes the criteria a column, and the result follows that shape. The criterion
  // that matches nothing fails in its own element only.
  EXPECT_EQ(EvalArray("=AVERAGEIF(A1:A4,{\">3\";\">9\"})", true), (std::vector<std::string>{"2x1", "4", "#DIV/0!"}));
}

TEST_F(StatAggregates, PairedArraysAndArraySums)
{
  // A pair is dropped whole when one side is text: without "a" and its 5, SLOPE sees y = 2, 4, 6
  // over x = 1, 2, 3. SUMPRODUCT needs equal shapes, while SUMXMY2 pairs a row with a column in
  // order: 1 + 4 = 5. A blank F4 adds nothing to 10 + 40 + 90. STEYX divides by n-2, so two pairs
  // are too few. TRUE in an array constant counts as 1 for SUMPRODUCT but is an error for MMULT.
  ExpectAll(Book, {
      {"=PEARSON({1,2,3},{2,4,6})", "1"}, {"=RSQ({1,2,3},{2,4,6})", "1"}, {"=SLOPE({2,4,6},{1,2,3})", "2"},
      {"=INTERCEPT({2,4,6},{1,2,3})", "0"}, {"=FORECAST(4,{2,4,6},{1,2,3})", "8"}, {"=PEARSON({1,2},{1,2,3})", "#N/A"},
      {"=CORREL(A1,A2)", "#DIV/0!"}, {"=COVARIANCE.S({1},{2})", "#DIV/0!"}, {"=COVARIANCE.P({1},{2})", "0"},
      {"=COVAR({1,2},{3,5})", "0.5"}, {"=STEYX({1,2},{3,5})", "#DIV/0!"}, {"=STEYX({1,2,3},{2,4,6})", "0"},
      {"=SLOPE({2,\"a\",4,6},{1,5,2,3})", "2"}, {"=SLOPE(A1:A3,C1:C3)", "#DIV/0!"}, {"=SLOPE({1,2,3},{5,5,5})", "#DIV/0!"},
      {"=SUMPRODUCT({1,2},{3,4})", "11"}, {"=SUMPRODUCT({1,2},{3;4})", "#VALUE!"}, {"=SUMPRODUCT(E1:E2,E2:E3)", "#VALUE!"},
      {"=SUMPRODUCT(A1:A4,F1:F4)", "140"}, {"=SUMPRODUCT(C1:C2,A1:A2)", "#DIV/0!"}, {"=SUMPRODUCT({TRUE,2},{3,4})", "11"},
      {"=SUMXMY2({1,2},{2;4})", "5"}, {"=SUMX2MY2({1,2},{2,4})", "-15"}, {"=SUMX2PY2(A1:A2,F1:F2)", "505"},
      {"=SUMXMY2({1,2},{1,2,3})", "#N/A"}, {"=SUMXMY2(G1:G2,E1:E2)", "#VALUE!"},
      {"=MMULT({1,2},{3,4})", "#VALUE!"}, {"=MMULT({1,TRUE},{3;4})", "#VALUE!"}, {"=MMULT(A1:A2,C2)", "#DIV/0!"},
  });
  // Each element is a row of the first matrix times a column of the second: 1*5 + 2*7 = 19 comes
  // first.
  EXPECT_EQ(EvalArray("=MMULT({1,2;3,4},{5,6;7,8})"), (std::vector<std::string>{"2x2", "19", "22", "43", "50"}));
  // Two 2x1 ranges cannot be multiplied, since one column meets two rows; the formula fails as a
  // whole.
  EXPECT_EQ(EvalArray("=MMULT(A1:A2,F1:F2)"), (std::vector<std::string>{"#VALUE!"}));
  // A 2x1 range times a 1x2 constant does fit, and gives every product of the two: 1*3, 1*4, 2*3,
  // 2*4.
  EXPECT_EQ(EvalArray("=MMULT(A1:A2,{3,4})"), (std::vector<std::string>{"2x2", "3", "4", "6", "8"}));
}

} // namespace
