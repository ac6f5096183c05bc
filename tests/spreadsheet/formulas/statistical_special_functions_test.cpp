/*
 * Checks the numeric routines behind the statistical worksheet functions by calling them directly,
 * without a formula engine. The special functions and inverse solvers are held against closed
 * forms, symmetries and round trips, where an inverse is fed back into its distribution. The
 * hxStat routines return a value together with an error code, so their tests compare the code
 * first and the value only where no error is expected. The last test turns each simple formula of
 * the golden table into a name and numbers, looks the name up in a map of calls and compares the
 * outcome with the table, leaving out the listed deliberate differences.
 */
#include "spreadsheet/formulas/functions/statistical_distributions.h"
#include "spreadsheet/formulas/functions/statistical_special_functions.h"
#include "tests/spreadsheet/formulas/statistical_golden_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace {

const long double Pi = hxStatConst::Pi;

TEST(StatSpecialFunctions, FactorialAndCombination)
{
  EXPECT_EQ(hxSpreadSheetFactorial(0), 1.0L);
  EXPECT_EQ(hxSpreadSheetFactorial(1), 1.0L);
  // A negative argument gives the empty product 1, just as 0 does, and not an error.
  EXPECT_EQ(hxSpreadSheetFactorial(-3), 1.0L);
  EXPECT_EQ(hxSpreadSheetFactorial(5), 120.0L);
  // Exact comparison is possible because 20! contains 2 eighteen times: the remaining odd factor
  // is about 9.28E12 and fits even the 53-bit mantissa of a double.
  EXPECT_EQ(hxSpreadSheetFactorial(20), 2432902008176640000.0L);
  EXPECT_EQ(hxSpreadSheetCombination(5, 2), 10.0L);
  // Choosing more than there are gives 0 here, whereas hxStatPermut(3, 5) below reports ecNUM.
  EXPECT_EQ(hxSpreadSheetCombination(2, 5), 0.0L);
  EXPECT_EQ(hxSpreadSheetCombination(7, 7), 1.0L);
  EXPECT_EQ(hxSpreadSheetCombination(49, 6), 13983816.0L);
  EXPECT_EQ(hxSpreadSheetCombination(49, 43), 13983816.0L); // the other branch
  // Huge arguments end as soon as the product overflows instead of looping for ages.
  EXPECT_TRUE(std::isinf(hxSpreadSheetFactorial(1E15L)));
  // Only "not finite" is required, which admits NaN as well as infinity, since dividing one
  // overflowed product by another gives NaN.
  const long double c = hxSpreadSheetCombination(1E15L, 5E14L);
  EXPECT_FALSE(std::isfinite(c));
}

TEST(StatSpecialFunctions, GammaFunctions)
{
  // The exact logarithms are 0, so the tolerance has to be absolute. The table test lists
  // GAMMALN(1) and GAMMALN(2) as differences for the same tiny remainder.
  EXPECT_NEAR(hxSpreadSheetLnGamma(1), 0.0L, 1E-15L);
  EXPECT_NEAR(hxSpreadSheetLnGamma(2), 0.0L, 1E-15L);
  EXPECT_NEAR(hxSpreadSheetGamma(0.5L), std::sqrt(Pi), 1E-15L);
  // Negative non-integers are valid: Γ(-0.5) = Γ(0.5) / -0.5 = -2·√π, about -3.545.
  EXPECT_NEAR(hxSpreadSheetGamma(-0.5L), -2.0L * std::sqrt(Pi), 1E-15L);
  EXPECT_NEAR(hxSpreadSheetGamma(5), 24.0L, 1E-13L);
  EXPECT_NEAR(hxSpreadSheetLnGamma(100), 359.13420536957539878L, 1E-13L);
  // At this level an invalid argument is reported as NaN, with no error code. The argument -1E300
  // must also return at once, as no stepping by 1 could ever reach the positive range.
  EXPECT_TRUE(std::isnan(hxSpreadSheetLnGamma(0)));
  EXPECT_TRUE(std::isnan(hxSpreadSheetLnGamma(-1E300L)));
}

TEST(StatSpecialFunctions, IncompleteBetaIsComplementary)
{
  struct Case { long double a, b, x; };
  for (const Case& c : {Case{2, 3, 0.4L}, Case{0.5L, 0.5L, 0.1L}, Case{10, 2, 0.9L}, Case{30, 40, 0.45L},
                        Case{1, 1, 0.7L}, Case{0.2L, 5, 0.01L}}) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.x);
    // Swapping a and b and replacing x by 1 - x gives the other tail. For a = 2, b = 3, x = 0.4
    // the two parts are 0.5248 and 0.4752.
    EXPECT_NEAR(hxSpreadSheetIncompleteBeta(c.a, c.b, c.x) + hxSpreadSheetIncompleteBeta(c.b, c.a, 1 - c.x), 1.0L, 1E-15L);
  }
  // The sums above would not notice errors that cancel out, so two values are pinned on their own:
  // with a = b = 1 the function is x itself, and with a = b it is 0.5 at the middle.
  EXPECT_NEAR(hxSpreadSheetIncompleteBeta(1, 1, 0.3L), 0.3L, 1E-15L);
  EXPECT_NEAR(hxSpreadSheetIncompleteBeta(2, 2, 0.5L), 0.5L, 1E-15L);
}

TEST(StatSpecialFunctions, IncompleteGamma)
{
  // P(1, x) = 1 − e^−x on both sides of the series/fraction switch.
  for (long double x : {0.1L, 0.9L, 1.0L, 2.0L, 10.0L, 40.0L}) {
    EXPECT_NEAR(hxSpreadSheetIncompleteGammaP(1, x), 1.0L - std::exp(-x), 1E-15L) << x;
    EXPECT_NEAR(hxSpreadSheetIncompleteGammaQ(1, x), std::exp(-x), 1E-15L) << x;
    // The shape 3.5 is checked through the sum of both tails alone, with x on either side of the
    // shape.
    EXPECT_NEAR(hxSpreadSheetIncompleteGammaP(3.5L, x) + hxSpreadSheetIncompleteGammaQ(3.5L, x), 1.0L, 1E-15L) << x;
  }
}

TEST(StatSpecialFunctions, Normal)
{
  EXPECT_EQ(hxSpreadSheetNormalDistribution(0), 0.5L);
  // The true tail beyond 9 is about 1.1E-19. The exact comparisons fix that the function returns
  // precisely 1 and 0 by then.
  EXPECT_EQ(hxSpreadSheetNormalDistribution(9), 1.0L);
  EXPECT_EQ(hxSpreadSheetNormalDistribution(-9), 0.0L);
  EXPECT_NEAR(hxSpreadSheetNormalDistribution(-1.96L), 0.0249978951482204L, 1E-15L);
  EXPECT_NEAR(hxSpreadSheetNormalDensity(0), hxStatConst::InvSqrt2Pi, 1E-19L);
  EXPECT_EQ(hxSpreadSheetNormalInverse(0.5L), 0.0L);
  // The reference has nine decimals, so the tolerance is half a unit of the last one; the exact
  // 1.95996398454 lies about 4.6E-10 away.
  EXPECT_NEAR(hxSpreadSheetNormalInverse(0.975L), 1.959963985L, 5E-10L);
  // All three rational approximations, each undone by the distribution.
  for (long double p : {0.3L, 0.9L, 0.02L, 1E-5L})
    EXPECT_NEAR(hxSpreadSheetNormalInverse(p), -hxSpreadSheetNormalInverse(1 - p), 1E-8L) << p;
  // The round trip is much stricter than the symmetry check above: at p = 0.3 the density is about
  // 0.348, so 1E-15 in the probability leaves the inverse an error of only about 3E-15.
  for (long double p : {0.3L, 0.9L, 0.02L})
    EXPECT_NEAR(hxSpreadSheetNormalDistribution(hxSpreadSheetNormalInverse(p)), p, 1E-15L) << p;
}

TEST(StatSpecialFunctions, Student)
{
  // The degrees of freedom come first here, while hxStatTDist takes x first. With 1 degree of
  // freedom the value is 0.5 + atan(1)/π = 0.75.
  EXPECT_NEAR(hxSpreadSheetStudentDistribution(1, 1), 0.75L, 1E-18L);
  EXPECT_EQ(hxSpreadSheetStudentDistribution(4, 0), 0.5L);
  EXPECT_NEAR(hxSpreadSheetStudentInverse(1, 0.75L), 1.0L, 1E-12L);
  EXPECT_EQ(hxSpreadSheetStudentInverse(5, 0.5L), 0.0L);
  for (long double k : {1.0L, 2.0L, 7.0L, 30.0L})
    for (long double p : {0.01L, 0.3L, 0.6L, 0.9L})
      EXPECT_NEAR(hxSpreadSheetStudentDistribution(k, hxSpreadSheetStudentInverse(k, p)), p, 1E-10L) << k << " " << p;
  // Odd and even degrees of freedom, and t below −2 through the incomplete beta.
  EXPECT_NEAR(hxSpreadSheetStudentDistribution(2, 1), 0.5L + 0.5L / std::sqrt(3.0L), 1E-18L);
  EXPECT_NEAR(hxSpreadSheetStudentDistribution(3, -3) + hxSpreadSheetStudentDistribution(3, 3), 1.0L, 1E-16L);
}

TEST(StatSpecialFunctions, StudentWithHugeDegreesOfFreedomIsFast)
{
  const auto start = std::chrono::steady_clock::now();
  // Far beyond the series' reach the integral comes from the incomplete beta, whose logarithmic
  // beta factor leaves about 8 correct digits at 1E10 degrees of freedom.
  const long double p = hxSpreadSheetStudentDistribution(1E10L, 1E-3L);
  // Subtracting 0.5 keeps the large constant from hiding an error in the small integral, which is
  // about 4E-4. The relative tolerance then amounts to about 4E-12.
  EXPECT_NEAR(p - 0.5L, hxSpreadSheetNormalDistribution(1E-3L) - 0.5L, 1E-8L * (p - 0.5L));
  // The two distributions differ by roughly (t³ + t)·φ(t) / (4k), here about 2.8E-9, so 1E-8
  // leaves room for the genuine difference.
  EXPECT_NEAR(hxSpreadSheetStudentDistribution(2E7L, 0.5L), hxSpreadSheetNormalDistribution(0.5L), 1E-8L);
  // By the same estimate the genuine difference is about 1.6E-8 here, so the tolerance of the line
  // above would be too tight.
  EXPECT_NEAR(hxSpreadSheetStudentDistribution(9999999, 1.5L), hxSpreadSheetNormalDistribution(1.5L), 1E-7L);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(StatInverseSolvers, Beta)
{
  ThxBetaInvSolver solver;
  EXPECT_NEAR(solver.Solve(0.5L, 2, 2), 0.5L, 1E-14L);
  // ResultFlag is state that Solve leaves in the object, so this case has a solver of its own and
  // reads the flag after the call. The returned x already refers to a = 3 and b = 2 in the order
  // given, as the check feeds it back unchanged.
  ThxBetaInvSolver complemented;
  const long double x = complemented.Solve(0.9L, 3, 2);
  EXPECT_TRUE(complemented.ResultFlag);
  EXPECT_NEAR(hxSpreadSheetIncompleteBeta(3, 2, x), 0.9L, 1E-12L);
  struct Case { long double p, a, b; };
  for (const Case& c : {Case{0.2L, 0.5L, 0.5L}, Case{0.01L, 5, 1}, Case{0.7L, 10, 20}, Case{0.999L, 2, 9},
                        Case{1E-6L, 3, 3}, Case{0.4L, 0.1L, 0.2L}, Case{0.5L, 200, 300}}) {
    SCOPED_TRACE(testing::Message() << c.p << " " << c.a << " " << c.b);
    ThxBetaInvSolver s;
    const long double r = s.Solve(c.p, c.a, c.b);
    // The tolerance scales with p because one of the targets is 1E-6: an absolute 1E-9 would
    // accept an error of 0.1 % there.
    EXPECT_NEAR(hxSpreadSheetIncompleteBeta(c.a, c.b, r), c.p, 1E-9L * c.p);
  }
  // The last two arguments are the bounds the result is stretched to: 1 + 0.5·(5 - 1) = 3.
  EXPECT_NEAR(hxSpreadSheetBetaInv(0.5L, 2, 2, 1, 5), 3.0L, 1E-13L);
}

TEST(StatInverseSolvers, Gamma)
{
  for (long double a : {0.5L, 1.0L, 10.0L})
    for (long double x : {0.1L, 1.0L, 50.0L}) {
      // Targets within a few units of the last place of 1 cannot steer the solver's relative
      // stopping test (Q(10, 0.1) = 1 − 2.8E-17); the lower tail carries them instead.
      const long double q = hxSpreadSheetIncompleteGammaQ(a, x);
      // With these arguments the upper limit removes Q(10, 0.1), while Q(10, 1) = 1 - 1.1E-7 stays
      // in. The smallest target, Q(0.5, 50), is about 1.5E-23 and passes the lower limit.
      if (q < 1E-300L || q > 1 - 1E-10L)
        continue;
      ThxGammaInvSolver solver;
      // Solve takes the upper tail q and then the shape. The tolerance is absolute up to x = 1 and
      // relative above, so x = 50 may be off by 5E-11.
      EXPECT_NEAR(solver.Solve(q, a), x, 1E-12L * std::max(1.0L, x)) << a << " " << x;
    }
  EXPECT_EQ(hxSpreadSheetGammaInv(3, 2, 0), 0.0L);
  // The order is scale, shape, lower-tail probability, unlike hxStatGammaInv, which starts with
  // the probability. Chi-square with 3 degrees of freedom is the gamma distribution with shape 3/2
  // and scale 2.
  EXPECT_NEAR(hxSpreadSheetGammaInv(2, 1.5L, 0.95L), 7.8147279032511765L, 1E-12L); // CHISQ.INV(0.95, 3)
}

// The checks of the distribution functions (errors and the values at the edges).
TEST(StatDistributions, EdgeCases)
{
  // Each Result is computed while the array is being built, before the first check runs. Name
  // therefore labels failed comparisons, but not a crash or hang inside a routine.
  struct Case { const char* Name; ThxStatValue Result; ThxSpreadSheetFormulaErrorCode Error; long double Value; };
  // Neighbouring rows mark where behaviour changes. The chi-square density at 0 is an error for 1
  // degree of freedom, 0.5 for 2 and 0 for 3. T.DIST with 0.5 degrees of freedom gives ecDivByZero
  // as a density but ecNUM when cumulative. The count 2.9 is truncated to 2, giving C(5,2)/2^5 =
  // 10/32 = 0.3125. Five successes in three draws are no error when cumulative but certain, so the
  // result is 1.
  const Case cases[] = {
      {"BETA.DIST(0.5,2,2,TRUE)", hxStatBetaDist(0.5L, 2, 2, true), ecNone, 0.5L},
      {"BETA.DIST(2,2,2,TRUE,2,2)", hxStatBetaDist(2, 2, 2, true, 2, 2), ecNUM, 0},
      {"BETA.DIST(1,2,2,TRUE)", hxStatBetaDist(1, 2, 2, true), ecNone, 1},
      {"BETA.DIST(0,2,2,FALSE)", hxStatBetaDist(0, 2, 2, false), ecNone, 0},
      {"BETA.INV(0.5,2,2)", hxStatBetaInv(0.5L, 2, 2), ecNone, 0.5L},
      {"BETA.INV(1,2,2)", hxStatBetaInv(1, 2, 2), ecNUM, 0},
      {"BINOM.DIST(2.9,5,0.5,FALSE)", hxStatBinomDist(2.9L, 5, 0.5L, false), ecNone, 0.3125L},
      {"BINOM.DIST(2,5,0.5,FALSE)", hxStatBinomDist(2, 5, 0.5L, false), ecNone, 0.3125L},
      {"BINOM.DIST(6,5,0.5,TRUE)", hxStatBinomDist(6, 5, 0.5L, true), ecNUM, 0},
      {"BINOM.DIST.RANGE(5,0.5,0,5)", hxStatBinomDistRange(5, 0.5L, 0, 5), ecNone, 1},
      {"BINOM.DIST.RANGE(10,0.3,5,2)", hxStatBinomDistRange(10, 0.3L, 5, 2), ecNUM, 0},
      {"CHISQ.DIST(0,1,FALSE)", hxStatChisqDist(0, 1, false), ecNUM, 0},
      {"CHISQ.DIST(0,2,FALSE)", hxStatChisqDist(0, 2, false), ecNone, 0.5L}, // the exponential density
      {"CHISQ.DIST(0,3,FALSE)", hxStatChisqDist(0, 3, false), ecNone, 0},
      {"CHISQ.INV(0,3)", hxStatChisqInv(0, 3), ecNone, 0},
      {"CHISQ.INV.RT(1,3)", hxStatChisqInvRt(1, 3), ecNone, 0},
      {"GAMMA(0)", hxStatGamma(0), ecNUM, 0},
      {"GAMMA(-2)", hxStatGamma(-2), ecNUM, 0},
      {"GAMMA(1716001)", hxStatGamma(1716001), ecNUM, 0},
      {"GAMMA(200)", hxStatGamma(200), ecNUM, 0}, // beyond the double range
      {"GAMMA.DIST(0,1,1,FALSE)", hxStatGammaDist(0, 1, 1, false), ecNUM, 0},
      {"GAMMA.DIST(0,2,1,FALSE)", hxStatGammaDist(0, 2, 1, false), ecNone, 0},
      {"GAUSS(9.5)", hxStatGauss(9.5L), ecNone, 0.5L},
      {"GAUSS(0)", hxStatGauss(0), ecNone, 0},
      {"HYPGEOM.DIST(0,0,5,10,FALSE)", hxStatHypgeomDist(0, 0, 5, 10, false), ecNone, 1}, // certain
      {"HYPGEOM.DIST(0,3,0,10,FALSE)", hxStatHypgeomDist(0, 3, 0, 10, false), ecNone, 1},
      {"HYPGEOM.DIST(1,0,5,10,FALSE)", hxStatHypgeomDist(1, 0, 5, 10, false), ecNone, 0},
      {"HYPGEOM.DIST(1,4,30,20,FALSE)", hxStatHypgeomDist(1, 4, 30, 20, false), ecNUM, 0},
      {"HYPGEOM.DIST(5,3,10,20,TRUE)", hxStatHypgeomDist(5, 3, 10, 20, true), ecNone, 1},
      {"NORM.S.INV(0)", hxStatNormSInv(0), ecNUM, 0},
      {"NORM.S.INV(1)", hxStatNormSInv(1), ecNUM, 0},
      {"NORM.INV(0.5,10,2)", hxStatNormInv(0.5L, 10, 2), ecNone, 10},
      {"PERMUT(5,0)", hxStatPermut(5, 0), ecNone, 1},
      {"PERMUT(3,5)", hxStatPermut(3, 5), ecNUM, 0},
      {"POISSON.DIST(0,0,FALSE)", hxStatPoissonDist(0, 0, false), ecNone, 1},
      {"T.DIST(1,0.5,FALSE)", hxStatTDist(1, 0.5L, false), ecDivByZero, 0},
      {"T.DIST(1,0.5,TRUE)", hxStatTDist(1, 0.5L, true), ecNUM, 0},
      {"T.DIST(1,1E11,TRUE)", hxStatTDist(1, 1E11L, true), ecNUM, 0},
      {"T.DIST.2T(0,5)", hxStatTDist2T(0, 5), ecNone, 1},
      {"T.INV(0,1)", hxStatTInv(0, 1), ecDivByZero, 0},
      {"T.INV(0,2)", hxStatTInv(0, 2), ecNUM, 0},
      {"T.INV.2T(0,1)", hxStatTInv2T(0, 1), ecDivByZero, 0},
      {"T.INV.2T(1.5,10)", hxStatTInv2T(1.5L, 10), ecNUM, 0},
      {"T.INV.2T(1,4)", hxStatTInv2T(1, 4), ecNone, 0},
      {"TINV(1.5,10)", hxStatTInvLegacy(1.5L, 10), ecNUM, 0},
      {"TDIST(1,3,3)", hxStatTDistTails(1, 3, 3), ecNUM, 0},
      {"WEIBULL.DIST(1,1,2,TRUE)", hxStatWeibullDist(1, 1, 2, true), ecNone, 1 - std::exp(-0.5L)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Result.Error, c.Error);
    // In rows that expect an error the Value column is only a filler and is not compared.
    if (c.Error == ecNone)
      EXPECT_NEAR(c.Result.Value, c.Value, 1E-14L);
  }
  // With 1 degree of freedom chi-square is a squared normal variable, and 1.96² is about 3.84,
  // hence the two-sided 5 %.
  EXPECT_NEAR(hxStatChisqDistRt(3.84L, 1).Value, 0.05L, 1E-3L);
  EXPECT_NEAR(hxStatGamma(-0.5L).Value, -3.5449077018110320546L, 1E-15L);
  // By hand: C(8,1)·C(12,3) / C(20,4) = 8·220 / 4845 = 0.36326.
  EXPECT_NEAR(hxStatHypgeomDist(1, 4, 8, 20, false).Value, 0.3633L, 1E-4L);
  EXPECT_LT(hxStatTInv2T(0.05L, 10).Value, 0.0L == 0.0L ? 1E300L : 0.0L); // finite
  EXPECT_NEAR(hxStatNormSInv(0.975L).Value, 1.959963985L, 5E-10L);
}

// Arguments that would drive a loop for ages end quickly (with an overflow error where the
// terms run out of range).
TEST(StatDistributions, HugeArgumentsStayBounded)
{
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(hxStatBinomDist(1E9L, 2E9L, 0.5L, true).Error, ecNUM);
  // Calls whose result is dropped are there for the running time alone, which the clock check at
  // the end covers for all of them together.
  hxStatBinomDistRange(1E15L, 0.5L, 0, 1E15L);
  hxStatPoissonDist(1E15L, 3, true);
  EXPECT_NEAR(hxStatPoissonDist(100000, 3, true).Value, 1.0L, 1E-15L); // past a 16-bit counter
  // At least (1E12 - 1) + (1E12 - 5) - 1E12 = 1E12 - 6 successes must occur, so the requested
  // count lies below the possible range. A loop starting at 0 would still take about 1E12 steps.
  hxStatHypgeomDist(1E12L - 10, 1E12L - 1, 1E12L - 5, 1E12L, true);
  hxStatPermut(1E15L, 5E14L);
  hxStatGammaInv(0.5L, 1E12L, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// ---------------------------------------------------------------------------------------------
// Comparison with the table computed by an independent program.

struct TDistributionCall {
  // The lambdas index their arguments without a check, so MinArgs must cover every element read
  // directly. Anything from MinArgs up to MaxArgs has to go through ArgOr.
  int MinArgs, MaxArgs;
  std::function<ThxStatValue(const std::vector<long double>&)> Call;
};

// Supplies the default of an omitted trailing argument: BETA.DIST with four arguments gets the
// bounds 0 and 1.
long double ArgOr(const std::vector<long double>& a, size_t i, long double d) { return i < a.size() ? a[i] : d; }

// Old and new names mostly share one routine, with the argument an old name lacks filled in:
// BETADIST and NORMSDIST are cumulative, HYPGEOMDIST is not. BINOM.DIST.RANGE without its fourth
// argument repeats the third, which gives the probability of that single count. Rows whose name
// has no entry here are skipped by the table test.
const std::map<std::string, TDistributionCall>& DistributionCalls()
{
  using V = std::vector<long double>;
  static const std::map<std::string, TDistributionCall> calls = {
      {"BETA.DIST", {4, 6, [](const V& a) { return hxStatBetaDist(a[0], a[1], a[2], a[3] != 0, ArgOr(a, 4, 0), ArgOr(a, 5, 1)); }}},
      {"BETADIST", {3, 5, [](const V& a) { return hxStatBetaDist(a[0], a[1], a[2], true, ArgOr(a, 3, 0), ArgOr(a, 4, 1)); }}},
      {"BETA.INV", {3, 5, [](const V& a) { return hxStatBetaInv(a[0], a[1], a[2], ArgOr(a, 3, 0), ArgOr(a, 4, 1)); }}},
      {"BETAINV", {3, 5, [](const V& a) { return hxStatBetaInv(a[0], a[1], a[2], ArgOr(a, 3, 0), ArgOr(a, 4, 1)); }}},
      {"BINOM.DIST", {4, 4, [](const V& a) { return hxStatBinomDist(a[0], a[1], a[2], a[3] != 0); }}},
      {"BINOMDIST", {4, 4, [](const V& a) { return hxStatBinomDist(a[0], a[1], a[2], a[3] != 0); }}},
      {"BINOM.DIST.RANGE", {3, 4, [](const V& a) { return hxStatBinomDistRange(a[0], a[1], a[2], ArgOr(a, 3, a[2])); }}},
      {"CHISQ.DIST", {3, 3, [](const V& a) { return hxStatChisqDist(a[0], a[1], a[2] != 0); }}},
      {"CHISQ.DIST.RT", {2, 2, [](const V& a) { return hxStatChisqDistRt(a[0], a[1]); }}},
      {"CHIDIST", {2, 2, [](const V& a) { return hxStatChisqDistRt(a[0], a[1]); }}},
      {"CHISQ.INV", {2, 2, [](const V& a) { return hxStatChisqInv(a[0], a[1]); }}},
      {"CHISQ.INV.RT", {2, 2, [](const V& a) { return hxStatChisqInvRt(a[0], a[1]); }}},
      {"CHIINV", {2, 2, [](const V& a) { return hxStatChisqInvRt(a[0], a[1]); }}},
      {"EXPON.DIST", {3, 3, [](const V& a) { return hxStatExponDist(a[0], a[1], a[2] != 0); }}},
      {"EXPONDIST", {3, 3, [](const V& a) { return hxStatExponDist(a[0], a[1], a[2] != 0); }}},
      {"GAMMA", {1, 1, [](const V& a) { return hxStatGamma(a[0]); }}},
      {"GAMMA.DIST", {4, 4, [](const V& a) { return hxStatGammaDist(a[0], a[1], a[2], a[3] != 0); }}},
      {"GAMMADIST", {4, 4, [](const V& a) { return hxStatGammaDist(a[0], a[1], a[2], a[3] != 0); }}},
      {"GAMMA.INV", {3, 3, [](const V& a) { return hxStatGammaInv(a[0], a[1], a[2]); }}},
      {"GAMMAINV", {3, 3, [](const V& a) { return hxStatGammaInv(a[0], a[1], a[2]); }}},
      {"GAMMALN", {1, 1, [](const V& a) { return hxStatGammaLn(a[0]); }}},
      {"GAMMALN.PRECISE", {1, 1, [](const V& a) { return hxStatGammaLn(a[0]); }}},
      {"GAUSS", {1, 1, [](const V& a) { return hxStatGauss(a[0]); }}},
      {"HYPGEOM.DIST", {5, 5, [](const V& a) { return hxStatHypgeomDist(a[0], a[1], a[2], a[3], a[4] != 0); }}},
      {"HYPGEOMDIST", {4, 4, [](const V& a) { return hxStatHypgeomDist(a[0], a[1], a[2], a[3], false); }}},
      {"NORM.DIST", {4, 4, [](const V& a) { return hxStatNormDist(a[0], a[1], a[2], a[3] != 0); }}},
      {"NORMDIST", {4, 4, [](const V& a) { return hxStatNormDist(a[0], a[1], a[2], a[3] != 0); }}},
      {"NORM.INV", {3, 3, [](const V& a) { return hxStatNormInv(a[0], a[1], a[2]); }}},
      {"NORMINV", {3, 3, [](const V& a) { return hxStatNormInv(a[0], a[1], a[2]); }}},
      {"NORM.S.DIST", {2, 2, [](const V& a) { return hxStatNormSDist(a[0], a[1] != 0); }}},
      {"NORMSDIST", {1, 1, [](const V& a) { return hxStatNormSDist(a[0], true); }}},
      {"NORM.S.INV", {1, 1, [](const V& a) { return hxStatNormSInv(a[0]); }}},
      {"NORMSINV", {1, 1, [](const V& a) { return hxStatNormSInv(a[0]); }}},
      {"PERMUT", {2, 2, [](const V& a) { return hxStatPermut(a[0], a[1]); }}},
      {"POISSON.DIST", {3, 3, [](const V& a) { return hxStatPoissonDist(a[0], a[1], a[2] != 0); }}},
      {"POISSON", {3, 3, [](const V& a) { return hxStatPoissonDist(a[0], a[1], a[2] != 0); }}},
      {"T.DIST", {3, 3, [](const V& a) { return hxStatTDist(a[0], a[1], a[2] != 0); }}},
      {"T.DIST.2T", {2, 2, [](const V& a) { return hxStatTDist2T(a[0], a[1]); }}},
      {"T.DIST.RT", {2, 2, [](const V& a) { return hxStatTDistRt(a[0], a[1]); }}},
      {"TDIST", {3, 3, [](const V& a) { return hxStatTDistTails(a[0], a[1], a[2]); }}},
      {"T.INV", {2, 2, [](const V& a) { return hxStatTInv(a[0], a[1]); }}},
      {"T.INV.2T", {2, 2, [](const V& a) { return hxStatTInv2T(a[0], a[1]); }}},
      {"TINV", {2, 2, [](const V& a) { return hxStatTInvLegacy(a[0], a[1]); }}},
      {"WEIBULL.DIST", {4, 4, [](const V& a) { return hxStatWeibullDist(a[0], a[1], a[2], a[3] != 0); }}},
      {"WEIBULL", {4, 4, [](const V& a) { return hxStatWeibullDist(a[0], a[1], a[2], a[3] != 0); }}},
  };
  return calls;
}


std::string ErrorText(ThxSpreadSheetFormulaErrorCode AError)
{
  switch (AError) {
  case ecNull: return "#NULL!";
  case ecDivByZero: return "#DIV/0!";
  case ecValue: return "#VALUE!";
  case ecRefErr: return "#REF!";
  case ecName: return "#NAME?";
  case ecNUM: return "#NUM!";
  case ecNA: return "#N/A";
  // ecNone ends up here, so a row that expects an error but gets a number fails with an empty text
  // against, say, "#NUM!".
  default: return "";
  }
}

// "=NAME(1,-2.5,TRUE)" into the name and the numbers (Booleans as 1 and 0); false for other forms.
bool ParseLiteralCall(const std::string& AFormula, std::string& AName, std::vector<long double>& AArgs)
{
  const size_t open = AFormula.find('(');
  if (AFormula.size() < 3 || AFormula[0] != '=' || open == std::string::npos || AFormula.back() != ')')
    return false;
  AName = AFormula.substr(1, open - 1);
  AArgs.clear();
  // For "=NAME(1,-2.5,TRUE)" with 18 characters, open is 5: the name is the 4 characters from
  // index 1, and the inner text the 18 - 5 - 2 = 11 characters from index 6.
  const std::string inner = AFormula.substr(open + 1, AFormula.size() - open - 2);
  // A call without arguments is valid and leaves the list empty.
  if (inner.empty())
    return true;
  size_t start = 0;
  // The comparison includes the end so that a trailing comma yields one more, empty argument,
  // which is then rejected. After the last real argument start is size + 1 and the loop ends.
  while (start <= inner.size()) {
    size_t comma = inner.find(',', start);
    if (comma == std::string::npos)
      comma = inner.size();
    const std::string arg = inner.substr(start, comma - start);
    if (arg == "TRUE")
      AArgs.push_back(1);
    else if (arg == "FALSE")
      AArgs.push_back(0);
    else {
      char* end = nullptr;
      const long double value = std::strtold(arg.c_str(), &end);
      // The whole piece must be a number, which turns away references, nested calls, quoted texts
      // and pieces of array constants such as "{1". The test for an empty piece is needed because
      // strtold leaves end at the terminator there too.
      if (arg.empty() || *end != '\0')
        return false;
      AArgs.push_back(value);
    }
    start = comma + 1;
  }
  return true;
}

TEST(StatDistributions, AgreeWithComparisonTable)
{
  const std::vector<TStatGoldenRow> rows = ReadStatGoldenTable();
  // A table that cannot be opened reads as no rows, and the loop would then pass without checking
  // anything. The message shows the path that was tried.
  ASSERT_GT(rows.size(), 300u) << StatGoldenTablePath();
  int compared = 0;
  std::set<std::string> differencesUsed;
  for (const TStatGoldenRow& row : rows) {
    std::string name;
    std::vector<long double> args;
    if (!ParseLiteralCall(row.Formula, name, args))
      continue;
    const auto call = DistributionCalls().find(name);
    if (call == DistributionCalls().end() || int(args.size()) < call->second.MinArgs || int(args.size()) > call->second.MaxArgs)
      continue;
    SCOPED_TRACE(row.Formula + " (line " + std::to_string(row.Line) + ")");
    // Rows with a listed difference are also computed and counted; only their comparison is left
    // out.
    const ThxStatValue result = call->second.Call(args);
    ++compared;
    if (StatGoldenDistributionDifferences().count(row.Formula)) {
      differencesUsed.insert(row.Formula);
      continue;
    }
    if (row.Kind == 'e') {
      EXPECT_EQ(ErrorText(result.Error), row.Expected);
      continue;
    }
    // What is left must be a number row. A text or Boolean result for one of these functions ends
    // the whole test.
    ASSERT_EQ(row.Kind, 'n');
    EXPECT_EQ(result.Error, ecNone) << ErrorText(result.Error) << " instead of " << row.Expected;
    if (result.Error != ecNone)
      continue;
    // Names containing INV get the wider tolerance: an expected 1.96 may be off by about 2E-6
    // instead of 2E-9.
    const bool inverse = name.find("INV") != std::string::npos;
    const double expected = std::strtod(row.Expected.c_str(), nullptr);
    EXPECT_TRUE(StatGoldenAgrees(double(result.Value), expected, inverse ? 1E-6 : 1E-9))
        << std::setprecision(17) << double(result.Value) << " vs " << row.Expected;
  }
  // Guards against the filters above silently skipping most of the table, for instance after a
  // change to the parser.
  EXPECT_GT(compared, 200);
  // An entry whose formula is no longer in the table, or no longer passes the filters, fails here,
  // so the list cannot go stale.
  for (const auto& [formula, reason] : StatGoldenDistributionDifferences())
    EXPECT_TRUE(differencesUsed.count(formula)) << "listed difference without a row: " << formula;
}

} // namespace
