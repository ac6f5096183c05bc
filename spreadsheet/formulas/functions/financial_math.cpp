/*
 * Solves one annuity equation for a different unknown in each function: pv * q + pmt * (1 + rate *
 * type) * (q - 1) / rate + fv = 0, where q = (1 + rate)^nper. Each function first rejects
 * arguments for which the formula has no value, then treats rate 0 apart, because the formula
 * divides by the rate, and ends in Store, which refuses results that are not finite. The net
 * present value is a plain discounted sum and uses only Store. Nothing is kept between calls.
 */
#include "spreadsheet/formulas/functions/financial_math.h"

#include <cmath>

namespace {

// A negative base with a fractional exponent gives NaN and a huge exponent may give infinity;
// callers rely on their own tests or on Store to turn these into errors.
long double Growth(long double ARate, long double APeriods) { return std::pow(1.0L + ARate, APeriods); }

// Reduces the argument to exactly 0 or 1, so a type of 2 or -1 counts as 1 and can be used as a
// factor.
long double TypeFlag(long double AType) { return AType != 0 ? 1.0L : 0.0L; }

bool IsFinite(long double AValue) { return std::isfinite(AValue); }

// Overflowing or undefined arithmetic (a huge nper, 0/0) is a #NUM! rather than a stored infinity.
ThxSpreadSheetFormulaErrorCode Store(long double AValue, long double& AResult)
{
  // Returns before the assignment, so a rejected value leaves AResult as it was.
  if (!IsFinite(AValue))
    return ecNUM;
  AResult = AValue;
  return ecNone;
}

}  // namespace

ThxSpreadSheetFormulaErrorCode hxFinancialFV(long double ARate, long double ANper, long double APmt, long double APv,
                                             long double AType, long double& AResult)
{
  // At rate -1 the base of the power is 0, and a negative exponent would divide by it.
  if (ARate == -1 && ANper < 0)
    return ecDivByZero;
  // Here the power would be 0^0, which std::pow answers with 1, so Store would not notice it.
  if (ARate == -1 && ANper == 0)
    return ecNUM;
  // Below -1 the base is negative and has a real power only for whole nper: (-0.5)^2 is fine,
  // (-0.5)^1.5 is not.
  if (ARate < -1 && ANper != std::trunc(ANper))
    return ecNUM;
  // Without growth the payments simply add up; the general formula would compute 0 / 0.
  if (ARate == 0)
    return Store(-APmt * ANper - APv, AResult);
  const long double q = Growth(ARate, ANper);
  const long double t = TypeFlag(AType);
  // With rate 0.1, nper 2 and pmt -100, q is 1.21 and the result is 100 * 0.21 / 0.1 = 210.
  return Store(-(APmt * ((q - 1) / ARate) * (1 + ARate * t) + APv * q), AResult);
}

ThxSpreadSheetFormulaErrorCode hxFinancialPMT(long double ARate, long double ANper, long double APv, long double AFv,
                                              long double AType, long double& AResult)
{
  if (ANper == 0)
    return ecNUM;
  const long double s = APv + AFv;
  if (ARate == 0)
    return Store(-s / ANper, AResult);
  const long double g = 1 - Growth(ARate, ANper);
  // Reached when the growth is exactly 1 although the rate is not 0: rate -2 over 2 periods gives
  // (-1)^2, and a rate too small to change 1 does so too.
  if (g == 0)
    return ecNUM;
  long double p = ARate * (s / g - APv);
  // Payments made a period earlier are smaller by one period's growth. At rate -1 this divides by
  // 0, and Store answers with ecNUM.
  if (TypeFlag(AType) == 1)
    p /= 1 + ARate;
  return Store(p, AResult);
}

ThxSpreadSheetFormulaErrorCode hxFinancialPaymentPart(bool AInterest, long double ARate, long double APer,
                                                      long double ANper, long double APv, long double AFv,
                                                      long double AType, long double& AResult)
{
  // The period must lie between 1 and nper, both ends included, and 1 + rate must stay positive.
  if (ARate <= -1 || APer < 1 || ANper <= 0 || APer > ANper)
    return ecNUM;
  const long double t = TypeFlag(AType);
  const long double s = APv + AFv;
  // With no rate there is no interest, so the whole even payment is principal.
  if (ARate == 0)
    return AInterest ? Store(0, AResult) : Store(-s / ANper, AResult);
  const long double g = 1 - Growth(ARate, ANper);
  if (g == 0)
    return ecNUM;
  const long double h = ARate / (1 + ARate * t);
  const long double l = Growth(ARate, APer - 1);
  // A payment at the very start comes before any interest has accrued, so its interest part is 0
  // and its principal part is the full payment.
  const bool firstInAdvance = APer == 1 && t == 1;
  if (AInterest)
    return firstInAdvance ? Store(0, AResult) : Store(h * ((1 - l) * s / g - APv), AResult);
  // Before division by g the principal part carries l and the interest part 1 - l, so l cancels
  // when they are added and h * (s / g - APv), the payment of PMT, remains. In period 2 at rate
  // 0.1, l is 1.1.
  return firstInAdvance ? Store(h * (s / g - APv), AResult) : Store(h * s * l / g, AResult);
}

ThxSpreadSheetFormulaErrorCode hxFinancialNPER(long double ARate, long double APmt, long double APv, long double AFv,
                                               long double AType, long double& AResult)
{
  if (ARate <= -1)
    return ecNUM;
  if (ARate == 0 && APmt == 0)
    return ecDivByZero;
  const long double d = APmt * (1 + ARate * TypeFlag(AType)) + APv * ARate;
  // The payment exactly offsets one period's interest, so the balance never moves: rate 0.5, pmt
  // -500 and pv 1000 give d = 0.
  if (d == 0)
    return ecNUM;
  const long double f = APv + AFv;
  if (ARate == 0)
    return Store(-f / APmt, AResult);
  // This quotient equals (1 + rate)^nper. When it is not positive, no number of periods reaches
  // the future value and the logarithm would not exist.
  const long double l = (d - ARate * f) / d;
  if (l <= 0)
    return ecNUM;
  // The base of the logarithm cancels out, so dividing by the logarithm of 1 + rate gives nper.
  return Store(std::log10(l) / std::log10(1 + ARate), AResult);
}

ThxSpreadSheetFormulaErrorCode hxFinancialPV(long double ARate, long double ANper, long double APmt, long double AFv,
                                             long double AType, long double& AResult)
{
  if (ARate == 0)
    return Store(-AFv - APmt * ANper, AResult);
  if (ARate == -1)
    return ecDivByZero;
  const long double q = Growth(ARate, ANper);
  // The power can underflow to 0, as with rate 1 and nper -20000, and it is the divisor below.
  if (q == 0)
    return ecNUM;
  return Store((-AFv - APmt * (1 + ARate * TypeFlag(AType)) * ((q - 1) / ARate)) / q, AResult);
}

ThxSpreadSheetFormulaErrorCode hxFinancialNPV(long double ARate, const std::vector<long double>& AValues,
                                              long double& AResult)
{
  if (ARate == -1)
    return ecDivByZero;
  long double sum = 0;
  long double factor = 1;
  // The factor is multiplied before it is used, so the first value is divided by 1 + rate and the
  // second by its square. The running product saves a power for each value.
  for (const long double value : AValues) {
    factor *= 1 + ARate;
    sum += value / factor;
  }
  return Store(sum, AResult);
}
