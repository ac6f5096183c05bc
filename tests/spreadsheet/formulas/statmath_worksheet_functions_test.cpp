#include "spreadsheet/formulas/functions/statistical_functions.h"
#include "spreadsheet/formulas/spreadsheet_formula_engine.h"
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
      "ROUNDDOWN", "ROUNDUP", "SEC", "SECH", "SIGN", "SIN", "SINH", "SQRT", "SQRTPI", "TAN", "TANH", "TRUNC",
  };
  return names;
}

// Rows where the result differs from the table on purpose, with the reason.
const std::map<std::string, std::string>& Differences()
{
  static const std::map<std::string, std::string> differences = {
      // distributions (see also the table of the distribution routines)
      {"=PERMUT(0,0)", "the number must be positive: #NUM!"},
      {"=GAMMALN(1)", "the Stirling series stops at terms of 1E-15 and leaves 1E-16"},
      {"=GAMMALN(2)", "the Stirling series stops at terms of 1E-15 and leaves 1E-16"},
      {"=GAMMA(172)", "beyond the double range: #NUM!"},
      {"=NORM.S.DIST(-6,TRUE)", "the distribution starts from Φ at the integers to 15 digits"},
      {"=T.DIST(1,0.5,FALSE)", "a density with fewer than 1 degree of freedom gives #DIV/0!"},
      {"=T.DIST(1,1E11,TRUE)", "degrees of freedom above 1E10 give #NUM!"},
      {"=TDIST(-1,3,1)", "TDIST takes x >= 0 only"},
      {"=T.INV(0,1)", "probability 0 with 1 degree of freedom gives #DIV/0!"},
      {"=T.INV.2T(0,1)", "probability 0 with 1 degree of freedom gives #DIV/0!"},
      {"=TINV(0,1)", "probability 0 with 1 degree of freedom gives #DIV/0!"},
      {"=CHISQ.DIST(1,0.5,TRUE)", "fewer than 1 degree of freedom gives #NUM!"},
      {"=CHISQ.DIST(-1,2,TRUE)", "a negative x gives #NUM!"},
      {"=GAMMA.DIST(0,1,1,FALSE)", "the density at 0 for alpha <= 1 gives #NUM!"},
      {"=BETA.INV(0,2,2)", "the probability must lie strictly between 0 and 1"},
      {"=BETA.INV(1,2,2)", "the probability must lie strictly between 0 and 1"},
      {"=BINOM.DIST.RANGE(10,0.3,5,2)", "number_s2 below number_s gives #NUM!"},
      {"=BINOM.DIST.RANGE(10,0.3,11)", "number_s above the trials gives #NUM!"},
      {"=POISSON.DIST(0,0,FALSE)", "a mean of 0 is accepted: the term e^0·0^0/0! is 1"},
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
  };
  return differences;
}

std::string NameOf(const std::string& AFormula)
{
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
  }
  void TearDown() override { UnregisterFormulaEngine(); }

  TFormulaWorkbook Book;
};

TEST_F(StatMathWorksheetFunctions, AgreeWithComparisonTable)
{
  TFormulaWorkbook& book = Book;
  const std::vector<TStatGoldenRow> rows = ReadStatGoldenTable();
  ASSERT_GT(rows.size(), 300u) << StatGoldenTablePath();
  int compared = 0;
  std::set<std::string> used;
  for (const TStatGoldenRow& row : rows) {
    const std::string name = NameOf(row.Formula);
    if (!ComparedFunctions().count(name))
      continue;
    SCOPED_TRACE(row.Formula + " (line " + std::to_string(row.Line) + ")");
    ++compared;
    auto formula = book.Parse(QString::fromStdString(row.Formula));
    ASSERT_EQ(formula->ErrorIndex(), 0);
    ThxSpreadSheetFormulaResult* result = formula->ResultValue();
    const Variant value = result->Value();
    const std::string actual = result->ErrorCode() != ecNone
                                   ? hxSpreadSheetErrorCodeToString(result->ErrorCode()).toStdString()
                                   : TFormulaWorkbook::ValueText(value).toStdString();
    if (Differences().count(row.Formula)) {
      used.insert(row.Formula);
      continue;
    }
    if (result->ErrorCode() == ecNone && value.IsString())
      EXPECT_EQ(value.StringValue().toStdString(), row.Expected); // digits of BASE read back as text
    else if (row.Kind == 'n' && result->ErrorCode() == ecNone && value.IsNumeric()) {
      const bool inverse = name.find("INV") != std::string::npos;
      EXPECT_TRUE(StatGoldenAgrees(value.ToDouble(), std::strtod(row.Expected.c_str(), nullptr), inverse ? 1E-6 : 1E-9))
          << actual << " vs " << row.Expected;
    } else if (row.Kind == 's')
      EXPECT_EQ(actual, '"' + row.Expected + '"');
    else
      EXPECT_EQ(actual, row.Expected);
  }
  EXPECT_GT(compared, 300);
  for (const auto& [formula, reason] : Differences())
    EXPECT_TRUE(used.count(formula)) << "listed difference without a row: " << formula;
}

} // namespace

namespace {

// Edge cases the table cannot hold: empty cells, Booleans, integer results and random numbers.
TEST_F(StatMathWorksheetFunctions, EdgeCases)
{
  struct Case { const char* Formula; const char* Expected; };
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
  for (const IntegerCase& c : {IntegerCase{"=INT(3E9)", 3000000000LL}, IntegerCase{"=INT(-3E9-0.5)", -3000000001LL},
                               IntegerCase{"=EVEN(5E9+0.5)", 5000000002LL}, IntegerCase{"=QUOTIENT(1E10,3)", 3333333333LL},
                               IntegerCase{"=DECIMAL(\"7FFFFFFFFFFFFFFF\",16)", 9223372036854775807LL}}) {
    const Variant v = Book.Parse(QString::fromUtf8(c.Formula))->ResultValue()->Value();
    EXPECT_TRUE(v.IsInteger()) << c.Formula;
    EXPECT_EQ(v.Int64Value(), c.Expected) << c.Formula;
  }
  for (int i = 0; i < 50; ++i) {
    const double r = Book.Parse(QStringLiteral("=RAND()"))->ResultValue()->Value().ToDouble();
    EXPECT_TRUE(r >= 0 && r < 1) << r;
    const double b = Book.Parse(QStringLiteral("=RANDBETWEEN(-3,4)"))->ResultValue()->Value().ToDouble();
    EXPECT_TRUE(b >= -3 && b <= 4 && b == std::floor(b)) << b;
  }
}

} // namespace
