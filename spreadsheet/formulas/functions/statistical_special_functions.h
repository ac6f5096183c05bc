// Numerical routines under the statistical, math and distribution functions: factorials and
// binomial coefficients, the gamma function and its logarithm, the regularized incomplete beta
// and gamma functions, the standard normal density, distribution and inverse, and the Student t
// distribution and its inverse.
//
// Plain functions of 80-bit extended precision numbers with no state. They validate nothing: the
// worksheet functions check their arguments first. Every loop is bounded whatever the arguments.
#pragma once

namespace hxStatConst {
inline constexpr long double Epsilon = 1.1102230246251565404e-16L; // 2^-53
inline constexpr long double Big = 4503599627370496.0L;            // 2^52
inline constexpr long double BigInv = 2.220446049250313080847e-16L; // 2^-52
inline constexpr long double MaxGam = 171.624376956302725L;
inline constexpr long double MaxLog = 709.78271289338399674L;
inline constexpr long double MinLog = -745.1332191019412076L;
inline constexpr long double LnSqrt2Pi = 0.91893853320467274175L;
inline constexpr long double InvSqrt2Pi = 0.3989422804014326779L;
inline constexpr long double Sqrt2Pi = 2.5066282746310005025L;
inline constexpr long double Pi = 3.1415926535897932385L;
} // namespace hxStatConst

// n! with every partial product truncated toward zero; 1 for n < 2. Stops multiplying once the
// product has become infinite.
long double hxSpreadSheetFactorial(long double n);

// C(n, k): 0 when n < k, 1 when n = k; formed from the shorter of the two products.
long double hxSpreadSheetCombination(long double n, long double k);

// ln C(n, k) for 0 <= k <= n, from ln Γ: for coefficients past the range of the products (the
// ratios of such coefficients are ordinary numbers).
long double hxSpreadSheetLnCombination(long double n, long double k);

// ln Γ(x) for x > 0 (Stirling series after shifting x to at least 7). NaN for x <= 0.
long double hxSpreadSheetLnGamma(long double x);

// Γ(x): exp(ln Γ(x)) for x > 0, the reflection formula otherwise.
long double hxSpreadSheetGamma(long double x);

// ln Γ(a + b) − ln Γ(a) − ln Γ(b), the logarithm of 1/B(a, b).
long double hxSpreadSheetLnInvBeta(long double a, long double b);

// Iₓ(a, b), the regularized incomplete beta function.
long double hxSpreadSheetIncompleteBeta(long double a, long double b, long double x);

// P(a, x) and Q(a, x) = 1 − P(a, x), the regularized incomplete gamma functions.
long double hxSpreadSheetIncompleteGammaP(long double a, long double x);
long double hxSpreadSheetIncompleteGammaQ(long double a, long double x);

// φ(x), Φ(x) and Φ⁻¹(p) for 0 < p < 1.
long double hxSpreadSheetNormalDensity(long double x);
long double hxSpreadSheetNormalDistribution(long double x);
long double hxSpreadSheetNormalInverse(long double p);

// The Student t distribution function with k degrees of freedom (k a positive integer), its
// density, and its inverse.
long double hxSpreadSheetStudentDistribution(long double k, long double t);
long double hxSpreadSheetStudentDensity(long double k, long double t);
long double hxSpreadSheetStudentInverse(long double k, long double p);
