/*
 * Checks the financial functions by calling them directly, without parsing a formula. One test
 * sends the rows of a shared table through an adapter that picks the function by name; the others
 * check an identity between results and the behaviour at the limits. The functions return an error
 * code and write their number to the last argument, so that number is read only after ecNone.
 */
#include "spreadsheet/formulas/functions/financial_math.h"

#include "tests/spreadsheet/formulas/otherfuncs_golden_table.h"

#include <gtest/gtest.h>

using namespace otherfuncs_golden;

namespace {

std::optional<Expected> EvaluateFinancial(const QString& AName, const std::vector<Arg>& AArgs)
{
  // An argument that was left out reads as 0, so shorter calls need no branches of their own.
  auto at = [&](size_t i) -> long double { return i < AArgs.size() ? AArgs[i].Num : 0; };
  long double result = 0;
  ThxSpreadSheetFormulaErrorCode code;
  if (AName == u"FV")
    code = hxFinancialFV(at(0), at(1), at(2), at(3), at(4), result);
  else if (AName == u"PMT")
    code = hxFinancialPMT(at(0), at(1), at(2), at(3), at(4), result);
  else if (AName == u"IPMT" || AName == u"PPMT")
    code = hxFinancialPaymentPart(AName == u"IPMT", at(0), at(1), at(2), at(3), at(4), at(5), result);
  else if (AName == u"NPER")
    code = hxFinancialNPER(at(0), at(1), at(2), at(3), at(4), result);
  else if (AName == u"PV")
    code = hxFinancialPV(at(0), at(1), at(2), at(3), at(4), result);
  else if (AName == u"NPV") {
    std::vector<long double> values;
    // Arrays are flattened where they stand, because the position of a value decides how far NPV
    // discounts it.
    for (size_t i = 1; i < AArgs.size(); ++i) {
      if (AArgs[i].Type == Arg::Array)
        values.insert(values.end(), AArgs[i].Items.begin(), AArgs[i].Items.end());
      else
        values.push_back(AArgs[i].Num);
    }
    code = hxFinancialNPV(at(0), values, result);
  } else
    return std::nullopt;
  return code == ecNone ? Number(result) : Error(code);
}

}  // namespace

TEST(FinancialMath, AgreesWithTheComparisonTable)
{
  EXPECT_GT(CheckRows(EvaluateFinancial), 60);
}

TEST(FinancialMath, InterestAndPrincipalAddUpToThePayment)
{
  struct Case {
    long double Rate, Nper, Pv, Fv, Type;
  };
  // The zero rate matters because the usual annuity formula would divide by zero there. In the
  // first case the payment is about 57.62 in size, and period 1 splits it into 10 of interest and
  // 47.62 of principal.
  for (const Case& c : {Case{0.1L, 2, 100, 0, 0}, Case{0.05L, 10, 1000, 200, 1}, Case{0.01L, 36, -5000, 0, 0},
                        Case{0, 4, 100, 20, 1}, Case{-0.05L, 6, 300, -50, 1}}) {
    long double pmt;
    ASSERT_EQ(hxFinancialPMT(c.Rate, c.Nper, c.Pv, c.Fv, c.Type, pmt), ecNone);
    for (long double per = 1; per <= c.Nper; ++per) {
      long double interest, principal;
      ASSERT_EQ(hxFinancialPaymentPart(true, c.Rate, per, c.Nper, c.Pv, c.Fv, c.Type, interest), ecNone);
      ASSERT_EQ(hxFinancialPaymentPart(false, c.Rate, per, c.Nper, c.Pv, c.Fv, c.Type, principal), ecNone);
      EXPECT_NEAR(double(interest + principal), double(pmt), 1e-9) << double(c.Rate) << " period " << double(per);
    }
  }
}

TEST(FinancialMath, EdgeCases)
{
  long double r = 0;
  // A period beyond the number of periods is rejected, a fractional one inside it is not.
  EXPECT_EQ(hxFinancialPaymentPart(true, 0.1L, 3, 2, 100, 0, 0, r), ecNUM);
  EXPECT_EQ(hxFinancialPaymentPart(false, 0.1L, 1.5L, 2, 100, 0, 0, r), ecNone);
  // Every non-zero type means payments at the beginning, for PV as for FV and PMT.
  long double pv1, pv2;
  ASSERT_EQ(hxFinancialPV(0.1L, 2, -100, 0, 1, pv1), ecNone);
  ASSERT_EQ(hxFinancialPV(0.1L, 2, -100, 0, 2, pv2), ecNone);
  EXPECT_EQ(double(pv1), double(pv2));
  // Overflowing arithmetic is an error, not a stored infinity.
  EXPECT_EQ(hxFinancialFV(0.5L, 1e6L, -100, 0, 0, r), ecNUM);
  EXPECT_EQ(hxFinancialPMT(0.1L, 1e-300L, 100, 0, 0, r), ecNUM);
  // NPV takes the values in their order.
  long double a, b;
  ASSERT_EQ(hxFinancialNPV(0.1L, {110, 121}, a), ecNone);
  ASSERT_EQ(hxFinancialNPV(0.1L, {121, 110}, b), ecNone);
  // 110/1.1 + 121/1.21 is 200, while the swapped order gives about 200.91.
  EXPECT_NEAR(double(a), 200, 1e-12);
  EXPECT_NE(double(a), double(b));
  ASSERT_EQ(hxFinancialNPV(0.1L, {}, a), ecNone);
  EXPECT_EQ(double(a), 0);
}
