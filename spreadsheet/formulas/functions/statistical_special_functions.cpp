/*
 * Evaluates factorials, combinations, the gamma and beta functions and the normal and Student
 * distributions in long double. Much of it rests on the logarithm of gamma: large factors are
 * combined as logarithms and exponentiated late, so they do not overflow on the way. The
 * incomplete gamma and beta functions pick a series or a continued fraction according to where x
 * lies, and the Student functions build on the beta ones. Nothing is kept between calls. Arguments
 * are mostly not checked here, so callers must keep them within each function's domain.
 */
#include "spreadsheet/formulas/functions/statistical_special_functions.h"

#include "spreadsheet/formulas/functions/statistical_distributions.h"

#include <array>
#include <cmath>
#include <limits>

using namespace hxStatConst;

namespace {

constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

// Upper bound on the rounds of the incomplete gamma series and continued fraction; far above
// what any argument the worksheet functions accept needs to converge.
constexpr int IncompleteGammaMaxRounds = 4000000;

// B₂ₖ / (2k(2k − 1)) for k = 1 … 20.
#define HX_STIRLING(num, den, k) ((num##.0L / den##.0L) / (2.0L * k * (2.0L * k - 1.0L)))
// The entry for k = 1 is (1/6) / 2 = 1/12 and that for k = 2 is (−1/30) / 12 = −1/360.
// hxSpreadSheetLnGamma divides them in this order by x, x³, x⁵ and so on, so the order matters.
constexpr long double StirlingCoefficients[20] = {
    HX_STIRLING(1, 6, 1),
    HX_STIRLING(-1, 30, 2),
    HX_STIRLING(1, 42, 3),
    HX_STIRLING(-1, 30, 4),
    HX_STIRLING(5, 66, 5),
    HX_STIRLING(-691, 2730, 6),
    HX_STIRLING(7, 6, 7),
    HX_STIRLING(-3617, 510, 8),
    HX_STIRLING(43867, 798, 9),
    HX_STIRLING(-174611, 330, 10),
    HX_STIRLING(854513, 138, 11),
    HX_STIRLING(-236364091, 2730, 12),
    HX_STIRLING(8553103, 6, 13),
    HX_STIRLING(-23749461029, 870, 14),
    HX_STIRLING(8615841276005, 14322, 15),
    HX_STIRLING(-7709321041217, 510, 16),
    HX_STIRLING(2577687858367, 6, 17),
    HX_STIRLING(-26315271553053477373, 1919190, 18),
    HX_STIRLING(2929993913841559, 6, 19),
    HX_STIRLING(-261082718496449122051, 13530, 20),
};
#undef HX_STIRLING

// Φ(k) for k = 0 … 9.
constexpr long double NormalAtIntegers[10] = {
    0.5L, 0.841344746068543L, 0.977249868051821L, 0.99865010196837L, 0.999968328758167L,
    0.999999713348428L, 0.999999999013412L, 0.99999999999872L, 0.999999999999999L, 1.0L,
};

// Rational approximations of the inverse normal: P0/Q0 for the central part, P1/Q1 for
// √(−2 ln y) between 2 and 8, P2/Q2 beyond 8. The Q tables carry their leading 1.
constexpr long double P0[5] = {
    -5.99633501014107895267E1L, 9.80010754185999661536E1L, -5.66762857469070293439E1L,
    1.39312609387279679503E1L,  -1.23916583867381258016E0L,
};
constexpr long double Q0[9] = {
    1.0L,
    1.95448858338141759834E0L,  4.67627912898881538453E0L,  8.63602421390890590575E1L,
    -2.25462687854119370527E2L, 2.00260212380060660359E2L,  -8.20372256168333339912E1L,
    1.59056225126211695515E1L,  -1.18331621121330003142E0L,
};
constexpr long double P1[9] = {
    4.05544892305962419923E0L,  3.15251094599893866154E1L,  5.71628192246421288162E1L,
    4.40805073893200834700E1L,  1.46849561928858024014E1L,  2.18663306850790267539E0L,
    -1.40256079171354495875E-1L, -3.50424626827848203418E-2L, -8.57456785154685413611E-4L,
};
constexpr long double Q1[9] = {
    1.0L,
    1.57799883256466749731E1L,  4.53907635128879210584E1L,  4.13172038254672030440E1L,
    1.50425385692907503408E1L,  2.50464946208309415979E0L,  -1.42182922854787788574E-1L,
    -3.80806407691578277194E-2L, -9.33259480895457427372E-4L,
};
constexpr long double P2[9] = {
    3.23774891776946035970E0L,  6.91522889068984211695E0L,  3.93881025292474443415E0L,
    1.33303460815807542389E0L,  2.01485389549179081538E-1L, 1.23716634817820021358E-2L,
    3.01581553508235416007E-4L, 2.65806974686737550832E-6L, 6.23974539184983293730E-9L,
};
constexpr long double Q2[9] = {
    1.0L,
    6.02427039364742014255E0L,  3.67983563856160859403E0L,  1.37702099489081330271E0L,
    2.16236993594496635890E-1L, 1.34204006088543189037E-2L, 3.28014464682127739104E-4L,
    2.89247864745380683936E-6L, 6.79019408009981274425E-9L,
};

// Horner's scheme with the highest power first: coefficients 1, 2, 3 at x = 2 run 1, 4, 11.
// Reversing a table would change the polynomial.
template <int N>
long double Polynomial(long double x, const long double (&coefficients)[N])
{
  long double result = coefficients[0];
  for (int i = 1; i < N; ++i)
    result = result * x + coefficients[i];
  return result;
}

// The product from..to with every partial product truncated; stops once it is infinite (every
// factor is at least 2, so that happens within a few thousand rounds).
long double TruncatedProduct(long double result, long double from, long double to)
{
  for (long double i = from; i <= to; i += 1.0L) {
    result = std::truncl(result * i);
    if (std::isinf(result))
      break;
  }
  return result;
}

// Power series of the incomplete beta for b·x ≤ 1 and x ≤ 0.95.
long double IncompleteBetaSeries(long double a, long double b, long double x)
{
  // The terms are 1/a followed by t / (a + n), where t is the running product of (i − b)·x / i.
  // The first two are held back and added after the loop, so the later, smaller terms are summed
  // first. For b = 1 all but 1/a vanish and the result is xᵃ.
  const long double ai = 1.0L / a;
  long double u = (1.0L - b) * x;
  long double v = u / (a + 1.0L);
  const long double t1 = v;
  long double t = u;
  long double n = 2.0L;
  long double s = 0.0L;
  // The tolerance is relative to the leading term 1/a, not absolute.
  const long double z = Epsilon * ai;
  // x ≤ 0.95 makes the terms fall at least geometrically; the bound only guards against NaNs.
  for (int round = 0; std::fabs(v) > z && round < 1000000; ++round) {
    u = (n - b) * x / n;
    t *= u;
    v = t / (a + n);
    s += v;
    n += 1.0L;
  }
  s += t1;
  s += ai;
  const long double lx = a * std::log(x);
  // The direct product is used only while its factors stay in range; otherwise the same product is
  // formed from logarithms, and a result below MinLog becomes 0.
  if (a + b < MaxGam && std::fabs(lx) < MaxLog)
    return s * std::pow(x, a) * std::exp(hxSpreadSheetLnInvBeta(a, b));
  const long double l = hxSpreadSheetLnInvBeta(a, b) + lx + std::log(s);
  return l < MinLog ? 0.0L : std::exp(l);
}

// The continued-fraction loop shared by both expansions of the incomplete beta: k holds the eight
// coefficients at their start; each round k2 moves by AStep2 and k6 by AStep6, the others by fixed
// steps.
long double IncompleteBetaContinuedFraction(long double z, std::array<long double, 8> k, long double AStep2,
                                            long double AStep6)
{
  auto& [k1, k2, k3, k4, k5, k6, k7, k8] = k;
  // The p/q pairs are the last two convergents, starting from 0/1 and 1/1. Each round advances
  // twice, first with k1 to k4 and a negative sign, then with k5 to k8 and a positive one.
  long double pkm2 = 0.0L, qkm2 = 1.0L, pkm1 = 1.0L, qkm1 = 1.0L;
  long double ans = 1.0L, r = 1.0L;
  const long double thresh = 3.0L * Epsilon;
  for (int n = 0; n < 300; ++n) {
    long double xk = -(z * k1 * k2) / (k3 * k4);
    long double pk = pkm1 + pkm2 * xk;
    long double qk = qkm1 + qkm2 * xk;
    pkm2 = pkm1; pkm1 = pk; qkm2 = qkm1; qkm1 = qk;
    xk = (z * k5 * k6) / (k7 * k8);
    pk = pkm1 + pkm2 * xk;
    qk = qkm1 + qkm2 * xk;
    pkm2 = pkm1; pkm1 = pk; qkm2 = qkm1; qkm1 = qk;
    // A zero denominator keeps the previous ratio instead of dividing by it.
    if (qk != 0.0L)
      r = pk / qk;
    long double t;
    if (r != 0.0L) {
      t = std::fabs((ans - r) / r);
      ans = r;
    } else
      t = 1.0L;
    if (t < thresh)
      break;
    k1 += 1.0L; k2 += AStep2; k3 += 2.0L; k4 += 2.0L; k5 += 1.0L; k6 += AStep6; k7 += 2.0L; k8 += 2.0L;
    // Only the ratio p/q matters, so scaling all four values by one factor leaves the answer
    // unchanged while keeping them clear of overflow here and of underflow in the next test.
    if (std::fabs(qk) + std::fabs(pk) > Big) {
      pkm2 *= BigInv; pkm1 *= BigInv; qkm2 *= BigInv; qkm1 *= BigInv;
    }
    if (std::fabs(qk) < BigInv || std::fabs(pk) < BigInv) {
      pkm2 *= Big; pkm1 *= Big; qkm2 *= Big; qkm1 *= Big;
    }
  }
  return ans;
}

// First continued fraction of the incomplete beta.
long double IncompleteBetaFraction1(long double a, long double b, long double x)
{
  // For a = 2 and b = 3 the first partial numerator is −x·(2·5)/(2·3) = −5x/3.
  return IncompleteBetaContinuedFraction(x, {a, a + b, a, a + 1.0L, 1.0L, b - 1.0L, a + 1.0L, a + 2.0L}, 1.0L, -1.0L);
}

// Second continued fraction of the incomplete beta (to be divided by 1 − x).
long double IncompleteBetaFraction2(long double a, long double b, long double x)
{
  // hxSpreadSheetIncompleteBeta calls this with x no greater than a/(a + b), so 1 − x is not zero.
  return IncompleteBetaContinuedFraction(x / (1.0L - x), {a, b - 1.0L, a, a + 1.0L, 1.0L, a + b, a + 1.0L, a + 2.0L},
                                         -1.0L, 1.0L);
}

// The two parts of the incomplete gamma: the factor xᵃe⁻ˣ/Γ(a), the lower series s (P = d·s/a)
// and the continued fraction F of the upper function (Q = d·F).
long double IncompleteGammaFactor(long double a, long double x)
{
  // Formed from logarithms because xᵃ and Γ(a) can each overflow while their quotient is moderate.
  // At x = 0 the exponent is −∞ and the factor 0, which gives P = 0 and Q = 1.
  return std::exp(a * std::log(x) - x - hxSpreadSheetLnGamma(a));
}

// Sums 1 + x/(a+1) + x²/((a+1)(a+2)) + …. For a = 1 and x = 1 this is e − 1, and with the factor
// 1/e it yields P = 1 − 1/e.
long double IncompleteGammaSeries(long double a, long double x)
{
  long double r = a, c = 1.0L, sum = 1.0L;
  for (int round = 0; round < IncompleteGammaMaxRounds; ++round) {
    r += 1.0L;
    c *= x / r;
    sum += c;
    // Written as a negation so that a NaN also ends the loop.
    if (!(c / sum > 1E-15L))
      break;
  }
  return sum;
}

long double IncompleteGammaFraction(long double a, long double x)
{
  // Starts from the convergents 1/x and (x + 1)/(z·x). For a = 1 every convergent equals 1/x, so Q
  // becomes x·e⁻ˣ/x = e⁻ˣ.
  long double y = 1.0L - a, z = x + y + 1.0L, c = 0.0L;
  long double pkm2 = 1.0L, qkm2 = x, pkm1 = x + 1.0L, qkm1 = z * x;
  long double ans = pkm1 / qkm1;
  for (int round = 0; round < IncompleteGammaMaxRounds; ++round) {
    c += 1.0L;
    y += 1.0L;
    z += 2.0L;
    const long double yc = y * c;
    const long double pk = pkm1 * z - pkm2 * yc;
    const long double qk = qkm1 * z - qkm2 * yc;
    long double t;
    if (std::fabs(qk) > 1E-15L) {
      const long double r = pk / qk;
      t = std::fabs((ans - r) / r);
      // A denominator too close to zero skips this update: the last ratio stays, and t = 1 forces
      // another round.
      ans = r;
    } else
      t = 1.0L;
    pkm2 = pkm1; pkm1 = pk; qkm2 = qkm1; qkm1 = qk;
    // All four values shrink together, so their ratios survive the scaling.
    if (std::fabs(pk) > Big) {
      pkm2 *= BigInv; pkm1 *= BigInv; qkm2 *= BigInv; qkm1 *= BigInv;
    }
    if (!(t > 1E-15L))
      break;
  }
  return ans;
}

// Each piece weighs its start, middle and end 1, 4, 1. With from above to, h is negative and so is
// the area, which hxSpreadSheetNormalDistribution relies on.
long double NormalSimpson(long double from, long double to, int pieces)
{
  const long double h = (to - from) / pieces;
  long double sum = 0.0L;
  for (int i = 0; i < pieces; ++i) {
    const long double a = from + i * h;
    sum += hxSpreadSheetNormalDensity(a) + 4.0L * hxSpreadSheetNormalDensity(a + h / 2.0L) +
           hxSpreadSheetNormalDensity(a + h);
  }
  return sum * h / 6.0L;
}

} // namespace

// Anything below 2, negative values included, gives 1. For n = 5 the product is 2·3·4·5 = 120.
long double hxSpreadSheetFactorial(long double n)
{
  if (n < 2.0L)
    return 1.0L;
  return TruncatedProduct(1.0L, 2.0L, n);
}

long double hxSpreadSheetCombination(long double n, long double k)
{
  if (n < k)
    return 0.0L;
  if (n == k)
    return 1.0L;
  // Uses the shorter of the two equal products: C(10, 8) is taken as 9·10 / 2! = 45, not as eight
  // factors over 8!.
  if (k > std::truncl(n / 2.0L))
    return TruncatedProduct(1.0L, k + 1.0L, n) / hxSpreadSheetFactorial(n - k);
  // For k = 0 the range n + 1 to n is empty, so the product stays 1 and the result is 1.
  return TruncatedProduct(1.0L, n - k + 1.0L, n) / hxSpreadSheetFactorial(k);
}

long double hxSpreadSheetLnCombination(long double n, long double k)
{
  // At k = 0 and k = n this is ln 1. Values of k outside that range also give 0, so the caller has
  // to check the range first.
  if (k <= 0.0L || k >= n)
    return 0.0L;
  return hxSpreadSheetLnGamma(n + 1.0L) - hxSpreadSheetLnGamma(k + 1.0L) - hxSpreadSheetLnGamma(n - k + 1.0L);
}

long double hxSpreadSheetLnGamma(long double x)
{
  // The negated test catches NaN as well as zero and negative values.
  if (!(x > 0.0L))
    return NaN;
  long double c = 0.0L;
  // The asymptotic series needs a large x, so Γ(x + 1) = x·Γ(x) moves the argument up to at least
  // 7 and c collects the logarithms to take off again. For x = 5, c = ln 30 and ln Γ(7) − ln 30 =
  // ln 720 − ln 30 = ln 24.
  while (x < 7.0L) {
    c += std::log(x);
    x += 1.0L;
  }
  long double f = (x - 0.5L) * std::log(x) - x + LnSqrt2Pi;
  long double g = f;
  long double e = x;
  const long double x2 = x * x;
  for (long double b : StirlingCoefficients) {
    g = f + b / e;
    if (std::fabs(g - f) <= 1E-15L)
      break;
    e *= x2;
    f = g;
  }
  return g - c;
}

long double hxSpreadSheetGamma(long double x)
{
  if (x > 0.0L)
    return std::exp(hxSpreadSheetLnGamma(x));
  // Reflection formula: at x = −0.5 the sine is −1 and Γ(1.5) ≈ 0.8862, giving about −3.5449. Zero
  // and the negative integers are poles and must be ruled out before the call.
  return hxStatConst::Pi / (std::sin(hxStatConst::Pi * x) * std::exp(hxSpreadSheetLnGamma(1.0L - x)));
}

// Symmetric in a and b, so swapping them in hxSpreadSheetIncompleteBeta leaves this factor
// unchanged.
long double hxSpreadSheetLnInvBeta(long double a, long double b)
{
  return hxSpreadSheetLnGamma(a + b) - hxSpreadSheetLnGamma(a) - hxSpreadSheetLnGamma(b);
}

long double hxSpreadSheetIncompleteBeta(long double a, long double b, long double x)
{
  if (b * x <= 1.0L && x <= 0.95L)
    return IncompleteBetaSeries(a, b, x);
  long double w = 1.0L - x;
  long double xc;
  bool flag = false;
  // Above the mean a/(a + b) the function works on the mirrored problem, using I(x; a, b) = 1 −
  // I(1 − x; b, a), where convergence is faster. For a = 2, b = 3, x = 0.6 it computes I(0.4; 3,
  // 2) = 0.1792 and returns 0.8208.
  if (x > a / (a + b)) {
    flag = true;
    std::swap(a, b);
    xc = x;
    x = w;
  } else
    xc = w;
  long double t;
  if (flag && b * x <= 1.0L && x <= 0.95L)
    t = IncompleteBetaSeries(a, b, x);
  else {
    // The sign tells on which side of (a − 1)/(a + b − 2) x lies, and that decides between the two
    // fractions.
    const long double y0 = x * (a + b - 2.0L) - (a - 1.0L);
    if (y0 < 0.0L)
      w = IncompleteBetaFraction1(a, b, x);
    else
      w = IncompleteBetaFraction2(a, b, x) / xc;
    long double y = a * std::log(x);
    t = b * std::log(xc);
    if (a + b < MaxGam && std::fabs(y) < MaxLog && std::fabs(t) < MaxLog) {
      t = std::pow(xc, b) * std::pow(x, a) / a * w * std::exp(hxSpreadSheetLnInvBeta(a, b));
    } else {
      y += t + hxSpreadSheetLnInvBeta(a, b);
      y += std::log(w / a);
      t = y < MinLog ? 0.0L : std::exp(y);
    }
  }
  // Undoes the swap. A very small t gives 1 − Epsilon, so a mirrored result never reaches exactly
  // 1.
  if (flag)
    t = t <= Epsilon ? 1.0L - Epsilon : 1.0L - t;
  return t;
}

long double hxSpreadSheetIncompleteGammaP(long double a, long double x)
{
  const long double d = IncompleteGammaFactor(a, x);
  // The series converges well while x does not exceed a; beyond that the fraction gives Q, and P
  // is its complement.
  if (x <= 1.0L || a >= x)
    return d * IncompleteGammaSeries(a, x) / a;
  return 1.0L - d * IncompleteGammaFraction(a, x);
}

// For x ≥ 1 and x ≥ a the upper part comes straight from the fraction, so a tiny tail keeps the
// digits that 1 − P would lose.
long double hxSpreadSheetIncompleteGammaQ(long double a, long double x)
{
  const long double d = IncompleteGammaFactor(a, x);
  if (x < 1.0L || a > x)
    return 1.0L - d * IncompleteGammaSeries(a, x) / a;
  return d * IncompleteGammaFraction(a, x);
}

long double hxSpreadSheetNormalDensity(long double x)
{
  return std::exp(-x * x / 2.0L) * InvSqrt2Pi;
}

long double hxSpreadSheetNormalDistribution(long double x)
{
  const long double z = std::fabs(x);
  long double value;
  if (z >= 9.0L || std::isnan(z))
    value = std::isnan(z) ? z : 1.0L;
  else {
    // k is the nearest integer, so at most half a unit is integrated from the table value. For z =
    // 1.7, k = 2 and the area from 2 back to 1.7 is negative: 0.97725 − 0.02182 ≈ 0.95543. Since z
    // is below 9, k stays within the table.
    const int k = static_cast<int>(z + 0.5L);
    long double estimate = 0.0L;
    if (z != k) {
      int pieces = 1;
      estimate = NormalSimpson(k, z, pieces);
      // The piece width reaches 1E-7 after at most 23 doublings.
      while (std::fabs(z - k) / pieces > 1E-7L) {
        pieces *= 2;
        const long double next = NormalSimpson(k, z, pieces);
        // Halving the pieces stops once two successive estimates agree.
        const bool done = std::fabs(next - estimate) <= 1E-15L;
        estimate = next;
        if (done)
          break;
      }
    }
    value = NormalAtIntegers[k] + estimate;
  }
  return x < 0.0L ? 1.0L - value : value;
}

// p must lie strictly between 0 and 1, since the tail branch takes a logarithm. An upper tail is
// mirrored to 1 − p and keeps a positive sign: p = 0.975 is solved for 0.025 and returns about
// 1.96.
long double hxSpreadSheetNormalInverse(long double p)
{
  constexpr long double ExpMinus2 = 0.1353352832366126919L;
  bool negative = true;
  long double y = p;
  if (p > 1.0L - ExpMinus2) {
    y = 1.0L - p;
    negative = false;
  }
  if (y > ExpMinus2) {
    const long double u = y - 0.5L;
    const long double u2 = u * u;
    return Sqrt2Pi * (u + u * u2 * Polynomial(u2, P0) / Polynomial(u2, Q0));
  }
  const long double x = std::sqrt(-2.0L * std::log(y));
  const long double x0 = x - std::log(x) / x;
  const long double z = 1.0L / x;
  const long double x1 = x < 8.0L ? z * Polynomial(z, P1) / Polynomial(z, Q1)
                                  : z * Polynomial(z, P2) / Polynomial(z, Q2);
  const long double result = x0 - x1;
  return negative ? -result : result;
}

long double hxSpreadSheetStudentDistribution(long double k, long double t)
{
  if (t == 0.0L)
    return 0.5L;
  // Far in the lower tail the probability is taken directly from the incomplete beta, because 0.5
  // − 0.5·p would cancel nearly all digits.
  if (t < -2.0L)
    return 0.5L * hxSpreadSheetIncompleteBeta(k / 2.0L, 0.5L, k / (k + t * t));
  const long double x = std::fabs(t);
  long double p;
  // The series below needs up to k/2 terms when |t| is small against √k; past a few million
  // degrees of freedom the same integral is taken from the incomplete beta instead.
  if (k > 10000000.0L)
    p = hxSpreadSheetIncompleteBeta(0.5L, k / 2.0L, x * x / (k + x * x));
  else {
    const long double z = 1.0L + x * x / k;
    // The finite sums depend on the parity of k, which is expected to be whole; a fractional k
    // would land in this branch. For k = 1 only the arctangent remains, so t = 1 gives p = 0.5 and
    // a result of 0.75.
    if (std::fmod(k, 2.0L) != 0.0L) {
      const long double xsqk = x / std::sqrt(k);
      p = std::atan(xsqk);
      if (k > 1.0L) {
        long double f = 1.0L, tz = 1.0L;
        for (long double j = 3.0L; j <= k - 2.0L && tz / f > Epsilon; j += 2.0L) {
          tz *= (j - 1.0L) / (z * j);
          f += tz;
        }
        p += f * xsqk / z;
      }
      p = p * 2.0L / hxStatConst::Pi;
    } else {
      long double f = 1.0L, tz = 1.0L;
      for (long double j = 2.0L; j <= k - 2.0L && tz / f > Epsilon; j += 2.0L) {
        tz *= (j - 1.0L) / (z * j);
        f += tz;
      }
      // For k = 2 the loop does not run, and t = 1 gives 1/√3 ≈ 0.5774, hence a result of about
      // 0.7887.
      p = f * x / std::sqrt(z * k);
    }
  }
  // Up to here p is the probability between −|t| and |t|; its sign decides which side of 0.5 the
  // half goes to.
  if (t < 0.0L)
    p = -p;
  return 0.5L + 0.5L * p;
}

// Works in logarithms so that large k does not overflow. For k = 1 and t = 0 it gives 1/π.
long double hxSpreadSheetStudentDensity(long double k, long double t)
{
  return std::exp(hxSpreadSheetLnInvBeta(0.5L, k / 2.0L) - std::log(std::sqrt(k)) -
                  ((k + 1.0L) / 2.0L) * std::log(1.0L + t * t / k));
}

long double hxSpreadSheetStudentInverse(long double k, long double p)
{
  constexpr long double MaxDouble = 1.7976931348623157E308L;
  if (p == 0.5L)
    return 0.0L;
  // Near the median the central probability |1 − 2p| is inverted, with z = t²/(k + t²); further
  // out the two-sided tail 2q is inverted, with z = k/(k + t²). For k = 1 and p = 0.75, z = 0.5
  // and t = 1.
  if (p > 0.25L && p < 0.75L) {
    const long double z = hxSpreadSheetBetaInv(std::fabs(1.0L - 2.0L * p), 0.5L, k / 2.0L, 0.0L, 1.0L);
    const long double t = std::sqrt(k * z / (1.0L - z));
    return p < 0.5L ? -t : t;
  }
  const bool positive = p >= 0.75L;
  const long double q = p <= 0.5L ? p : 1.0L - p;
  const long double z = hxSpreadSheetBetaInv(2.0L * q, k / 2.0L, 0.5L, 0.0L, 1.0L);
  // A z of zero or nearly zero would make the quotient overflow, so t is capped at the largest
  // double.
  const long double t = k > z * MaxDouble ? MaxDouble : std::sqrt(k * (1.0L - z) / z);
  return positive ? t : -t;
}
