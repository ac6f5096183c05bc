/*
 * Runs the statistical and math worksheet functions through the formula engine, from formula text
 * to cell value. The fixture registers the functions and fills a sheet named D from the data rows
 * of the golden table, so that range arguments have cells to read. One test enters each table
 * formula into a cell, recalculates and compares the value or error text, apart from the
 * deliberate differences listed here and in the shared table header. The other covers empty cells,
 * Booleans, wide integers and random numbers with expectations of its own.
 */
#include "spreadsheet/formulas/functions/statistical_functions.h"
#include "spreadsheet/formulas/formula_engine.h"
#include "tests/spreadsheet/formulas/formula_test_support.h"
#include "tests/spreadsheet/formulas/statistical_golden_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

// The functions of this library computed through the engine and compared with the table.
const std::set<std::string>& ComparedFunctions()
{
  // A table row whose function is not named here is skipped without a message, so a new function
  // has to be added before its rows count.
  static const std::set<std::string> names = {
      // distributions and special functions
      "BETA.DIST", "BETA.INV", "BINOM.DIST", "BINOM.DIST.RANGE", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV",
      "CHISQ.INV.RT", "EXPON.DIST", "GAMMA", "GAMMA.DIST", "GAMMA.INV", "GAMMALN", "GAMMALN.PRECISE", "GAUSS",
      "HYPGEOM.DIST", "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "PERMUT", "POISSON.DIST", "STANDARDIZE",
      "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T", "WEIBULL.DIST",
      // compatibility names
      "BETADIST", "BETAINV", "BINOMDIST", "CHIDIST", "CHIINV", "EXPONDIST", "GAMMADIST", "GAMMAINV", "HYPGEOMDIST",
      "NORMDIST", "NORMINV", "NORMSDIST", "NORMSINV", "POISSON", "TDIST", "TINV", "WEIBULL",
      // math and trigonometry
      "ABS", "ACOS", "ACOSH", "ACOT", "ACOTH", "ASIN", "ASINH", "ATAN", "ATAN2", "ATANH", "BASE", "CEILING",
      "CEILING.MATH", "CEILING.PRECISE", "COMBIN", "COMBINA", "COS", "COSH", "COT", "COTH", "CSC", "CSCH", "DECIMAL",
      "DEGREES", "EXP", "EVEN", "FACT", "FACTDOUBLE", "FLOOR", "FLOOR.MATH", "FLOOR.PRECISE", "INT", "ISO.CEILING",
      "LN", "LOG", "LOG10", "MOD", "MROUND", "ODD", "PI", "POWER", "QUOTIENT", "RADIANS", "RANDBETWEEN", "ROUND",
      "ROUNDDOWN", "ROUNDUP", "SEC", "SECH", "SIGN", "SIN", "SINH", "SQRT", "SQRTPI", "TAN", "TANH", "TRUNC", "MMULT",
      // aggregates
      "AVEDEV", "AVERAGE", "AVERAGEA", "AVERAGEIF", "AVERAGEIFS", "CORREL", "COUNT", "COUNTA", "COUNTBLANK",
      "COUNTIF", "COUNTIFS", "COVAR", "COVARIANCE.P", "COVARIANCE.S", "DEVSQ", "FORECAST", "GEOMEAN", "INTERCEPT",
      "LARGE", "MAX", "MAXA", "MEDIAN", "MIN", "MINA", "MODE.SNGL", "PEARSON", "PERCENTILE", "PERCENTILE.EXC",
      "PERCENTILE.INC", "PRODUCT", "QUARTILE", "QUARTILE.EXC", "QUARTILE.INC", "RANK", "RANK.AVG", "RANK.EQ", "RSQ",
      "SKEW", "SKEW.P", "SLOPE", "SMALL", "STDEV", "STDEV.P", "STDEV.S", "STDEVA", "STDEVP", "STDEVPA", "STEYX",
      "SUM", "SUMIF", "SUMIFS", "SUMPRODUCT", "SUMSQ", "SUMX2MY2", "SUMX2PY2", "SUMXMY2", "VAR", "VAR.P", "VAR.S",
      "VARA", "VARP", "VARPA",
  };
  return names;
}

// Rows where the result differs from the table on purpose, with the reason.
const std::map<std::string, std::string>& Differences()
{
  // A key must match the formula text of its row character for character. A key that matches no
  // compared row fails at the end of the table test.
  static const std::map<std::string, std::string> differences = {
      // math
      {"=FACT(5.9)", "the argument is truncated: 5! = 120"},
      {"=FACT(171)", "beyond 170! the result leaves the double range: #NUM!"},
      {"=FACTDOUBLE(-1)", "-1 gives the empty product 1"},
      {"=COMBINA(0,0)", "the empty product over 0! is 1"},
      {"=LOG(10,1)", "base 1 gives #DIV/0!"},
      {"=LOG(-1,1)", "base 1 gives #DIV/0!, tested before the number"},
      {"=CSC(0)", "division by sin 0 gives #DIV/0!"},
      {"=COT(0)", "division by tan 0 gives #DIV/0!"},
      {"=CSCH(0)", "division by sinh 0 gives #DIV/0!"},
      {"=COTH(0)", "division by tanh 0 gives #DIV/0!"},
      {"=ROUNDDOWN(2.99999999999,0)", "a fraction within 1E-10 below the next integer rounds up to it"},
      {"=TRUNC(0.99999999999)", "a fraction within 1E-10 below the next integer rounds up to it"},
      {"=ROUNDUP(1.0000000000001,0)", "fractions up to 1E-12 do not round up"},
      {"=ROUNDUP(1.234,1.5)", "ROUNDUP rounds its digits to the nearest integer (2)"},
      {"=CEILING(-2.5,2)", "a negative number with a positive significance rounds toward zero: -2"},
      {"=FLOOR(-2.5,2)", "a negative number with a positive significance rounds away from zero: -4"},
      {"=BASE(-1,2)", "negative numbers give #NUM!"},
      // aggregates
      {"=PEARSON({1,2},{1,2,3})", "arrays of different shapes give #N/A"},
      {"=COVARIANCE.S({1},{2})", "one pair leaves n - 1 = 0 to divide by: #DIV/0!"},
      {"=STEYX({1,2},{3,5})", "two pairs leave n - 2 = 0 to divide by: #DIV/0!"},
      {"=SUMPRODUCT(D!F1:F2,D!F3:F4)", "no position holds numbers only: #VALUE!"},
      {"=MMULT({1,\"a\"},{3;4})", "every element must be a number: #VALUE!"},
      {"=MMULT(D!A1:B2,{1;1})", "every element must be a number (D!B2 is text): #VALUE!"},
      {"=COUNT(1,2,\"x\",TRUE)", "a Boolean typed as an argument counts as a number"},
      {"=LARGE({3,1,2},1.9)", "k is truncated: the largest number"},
      {"=RANK.EQ(5,{1,2})", "a number that is not in the list gives #N/A"},
  };
  return differences;
}

std::string NameOf(const std::string& AFormula)
{
  // Nothing after the parenthesis is examined, so ranges, arrays and nested calls reach the engine
  // as written. For "=SUM(D!A1:B2)" open is 4 and the name is the 3 characters from index 1. Text
  // without a parenthesis gives an empty name, which is in no list.
  const size_t open = AFormula.find('(');
  return open == std::string::npos ? std::string() : AFormula.substr(1, open - 1);
}

// The engine's registration is counted, so taking part in it is harmless; installing the
// procedures again keeps these tests independent of the order of the start-up registration.
class StatMathWorksheetFunctions : public testing::Test {
protected:
  void SetUp() override
  {
    RegisterFormulaEngine();
    ThxSpreadSheetFunctionsRepository& repository = hxSpreadSheetGetFunctionsRepository();
    hxSpreadSheetRegisterStatisticalFunctions(repository);
    hxSpreadSheetRegisterMathFunctions(repository);
    hxSpreadSheetRegisterCompatibilityFunctions(repository);
    // The data sheet of the range cases.
    Book.Host.Sheets.push_back(&DataSheet);
    for (const TStatGoldenRow& cell : ReadStatGoldenData()) {
      // The reader has already dropped the "@", so the text is of the form "D!B2". The part before
      // the "!" is not looked at, and every cell goes to the one data sheet.
      const size_t bang = cell.Formula.find('!');
      const std::string ref = cell.Formula.substr(bang + 1);
      // Indexes start at 0 and the column must be a single capital letter: "B2" becomes column 1,
      // row 1.
      const int column = ref[0] - 'A', row = std::atoi(ref.c_str() + 1) - 1;
      // Kinds other than n, b and e, including the "?" the reader sets for an empty field, are
      // stored as text.
      if (cell.Kind == 'n')
        DataSheet.SetNumber(row, column, std::strtod(cell.Expected.c_str(), nullptr));
      else if (cell.Kind == 'b') {
        DataSheet.Cell(row, column).DataType = cdtBoolean;
        DataSheet.Cell(row, column).Value = Variant(cell.Expected == "TRUE");
      } else if (cell.Kind == 'e') {
        ThxSpreadSheetFormulaErrorCode code = ecValue;
        hxSpreadSheetTryStringToErrorCode(QString::fromStdString(cell.Expected), code);
        DataSheet.SetError(row, column, code);
      } else
        DataSheet.SetText(row, column, QString::fromStdString(cell.Expected));
    }
  }
  // Balances the registration in SetUp, which is counted, so each test has to release it exactly
  // once.
  void TearDown() override { UnregisterFormulaEngine(); }

  TFormulaWorkbook Book;
  // Book's host keeps the address of this member, so it must exist for as long as formulas are
  // calculated. The name has to be the one the table formulas refer to, as in D!A1.
  TFakeSheet DataSheet{QStringLiteral("D")};
};

TEST_F(StatMathWorksheetFunctions, AgreeWithComparisonTable)
{
  TFormulaWorkbook& book = Book;
  const std::vector<TStatGoldenRow> rows = ReadStatGoldenTable();
  // Without this check a missing table would give no rows and a passing loop.
  ASSERT_GT(rows.size(), 300u) << StatGoldenTablePath();
  int compared = 0;
  std::set<std::string> used;
  for (const TStatGoldenRow& row : rows) {
    const std::string name = NameOf(row.Formula);
    if (!ComparedFunctions().count(name))
      continue;
    SCOPED_TRACE(row.Formula + " (line " + std::to_string(row.Line) + ")");
    ++compared;
    // Typed into cell Z100 and recalculated, as a user enters it.
    ThxSpreadSheetCustomFormula* formula = book.SetFormula(book.Sheet1, 99, 25, QString::fromStdString(row.Formula));
    // The same cell takes every formula in turn. A formula that reports an error position ends the
    // test here, so the rows after it are not compared.
    ASSERT_EQ(formula->ErrorIndex(), 0);
    book.Controller.Calculate();
    // The code and the value are valid only after Calculate, and the code decides which of the two
    // is turned into text.
    const ThxSpreadSheetFormulaErrorCode code = formula->ActualErrorCode();
    const Variant value = book.Sheet1.Cell(99, 25).GetValue();
    const std::string actual =
        code != ecNone ? hxSpreadSheetErrorCodeToString(code).toStdString() : TFormulaWorkbook::ValueText(value).toStdString();
    // Both lists apply because the distribution functions pass through the engine here as well.
    // The formula has already been calculated at this point; only the comparison is skipped.
    if (Differences().count(row.Formula) || StatGoldenDistributionDifferences().count(row.Formula)) {
      used.insert(row.Formula);
      continue;
    }
    // A text result is compared without quotes whatever the kind of the row, since the table may
    // hold the digits from BASE as a number.
    if (code == ecNone && value.IsString())
      EXPECT_EQ(value.StringValue().toStdString(), row.Expected); // digits of BASE read back as text
    else if (row.Kind == 'n' && code == ecNone && value.IsNumeric()) {
      // The same tolerances as in the direct test of the routines: inverses get 1E-6, the rest
      // 1E-9. A number row that ends in an error falls through to the text comparison and fails
      // there with both texts shown.
      const bool inverse = name.find("INV") != std::string::npos;
      EXPECT_TRUE(StatGoldenAgrees(value.ToDouble(), std::strtod(row.Expected.c_str(), nullptr), inverse ? 1E-6 : 1E-9))
          << actual << " vs " << row.Expected;
    } else if (row.Kind == 's')
      EXPECT_EQ(actual, '"' + row.Expected + '"');
    else
      EXPECT_EQ(actual, row.Expected);
  }
  EXPECT_GT(compared, 400);
  for (const auto& [formula, reason] : Differences())
    EXPECT_TRUE(used.count(formula)) << "listed difference without a row: " << formula;
  // The shared list is checked for stale entries here too, so every function it mentions must also
  // be in ComparedFunctions.
  for (const auto& [formula, reason] : StatGoldenDistributionDifferences())
    EXPECT_TRUE(used.count(formula)) << "listed difference without a row: " << formula;
}

} // namespace

namespace {

// Edge cases the table cannot hold: empty cells, Booleans, integer results and random numbers.
TEST_F(StatMathWorksheetFunctions, EdgeCases)
{
  struct Case { const char* Formula; const char* Expected; };
  // Several rows sit just past a limit: 3E9+1 exceeds 32 bits and is odd, so MOD gives 1; fourteen
  // Z digits in base 36 make about 6.1E21, more than 64 bits hold; 70000 exceeds a 16-bit counter.
  // RANDBETWEEN(-2.5,-2.5) has a single possible result, -2, which fixes how its bounds are
  // rounded. An omitted argument, as in MROUND(,5), behaves like the empty cell A1.
  const Case cases[] = {
      {"=MROUND(A1,5)", "#N/A"},            // A1 is empty
      {"=MROUND(5,A1)", "#N/A"},
      {"=QUOTIENT(A1,2)", "#N/A"},
      {"=RANDBETWEEN(A1,2)", "#N/A"},
      {"=SQRTPI(TRUE)", "#VALUE!"},
      {"=QUOTIENT(3,TRUE)", "#VALUE!"},
      {"=MROUND(,5)", "#N/A"},
      {"=MOD(3E9+1,2)", "1"},
      {"=RANDBETWEEN(3,3)", "3"},
      {"=RANDBETWEEN(-2.5,-2.5)", "-2"},
      {"=FACT(1E15)", "#NUM!"},
      {"=COMBIN(1E15,5E14)", "#NUM!"},
      {"=FACTDOUBLE(1E15)", "#NUM!"},
      {"=BASE(1,2,1E9)", "#NUM!"},
      {"=DECIMAL(\"ZZZZZZZZZZZZZZ\",36)", "#NUM!"}, // beyond 64 bits
      {"=T.INV.2T(1.5,10)", "#NUM!"},
      {"=POISSON.DIST(70000,3,TRUE)", "1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Book.Eval(QString::fromUtf8(c.Formula)).toStdString(), c.Expected) << c.Formula;
  // Always cumulative; the logarithmic beta factor leaves the last bit of 0.5 open.
  EXPECT_NEAR(Book.Parse(QStringLiteral("=BETADIST(0.5,2,2)"))->ResultValue()->Value().ToDouble(), 0.5, 1E-15);
  // Integer results beyond 32 bits.
  struct IntegerCase { const char* Formula; qint64 Expected; };
  // INT rounds down, so -3000000000.5 becomes -3000000001, while EVEN goes up to the next even
  // number, 5000000002. The last case is 2^63 - 1, which a double would round to 2^63.
  for (const IntegerCase& c : {IntegerCase{"=INT(3E9)", 3000000000LL}, IntegerCase{"=INT(-3E9-0.5)", -3000000001LL},
                               IntegerCase{"=EVEN(5E9+0.5)", 5000000002LL}, IntegerCase{"=QUOTIENT(1E10,3)", 3333333333LL},
                               IntegerCase{"=DECIMAL(\"7FFFFFFFFFFFFFFF\",16)", 9223372036854775807LL}}) {
    const Variant v = Book.Parse(QString::fromUtf8(c.Formula))->ResultValue()->Value();
    // The type is checked as well as the value, because a floating-point result could show the
    // same digits for the smaller cases.
    EXPECT_TRUE(v.IsInteger()) << c.Formula;
    EXPECT_EQ(v.Int64Value(), c.Expected) << c.Formula;
  }
  // The draws differ from run to run, so only properties that hold for every draw are tested: RAND
  // may return 0 but not 1, and RANDBETWEEN gives whole numbers with both bounds included.
  for (int i = 0; i < 50; ++i) {
    const double r = Book.Parse(QStringLiteral("=RAND()"))->ResultValue()->Value().ToDouble();
    EXPECT_TRUE(r >= 0 && r < 1) << r;
    const double b = Book.Parse(QStringLiteral("=RANDBETWEEN(-3,4)"))->ResultValue()->Value().ToDouble();
    EXPECT_TRUE(b >= -3 && b <= 4 && b == std::floor(b)) << b;
  }
}

} // namespace
