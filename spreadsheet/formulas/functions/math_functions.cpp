// The math and trigonometry worksheet functions computed here: elementary and trigonometric
// functions, rounding, integer parts, factorials and combinations, radix conversion, division and
// random numbers. Numbers are computed in extended precision.
#include "spreadsheet/formulas/functions/statistical_aggregates.h"
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/functions/statistical_functions.h"
#include "spreadsheet/formulas/functions/statistical_special_functions.h"
#include "spreadsheet/formulas/functions/function_arguments.h"

#include <cmath>
#include <random>

using namespace hxArguments;

namespace {

using TResult = ThxSpreadSheetFormulaResult;
using TParams = ThxSpreadSheetFormulaToken*;

constexpr long double Pi = 3.14159265358979323851L;
// Integral values up to this magnitude convert to 64-bit integers.
constexpr long double Int64Limit = 9.2233720368547758e18L;

long double Sign(long double x) { return x > 0 ? 1.0L : (x < 0 ? -1.0L : 0.0L); }
// Keeps the sign of x: 2.75 gives 0.75 and -2.75 gives -0.75. Callers that compare the result with
// a positive bound pass a magnitude or a quotient known to be non-negative.
long double Frac(long double x) { return x - std::truncl(x); }

void Fail(TResult& AResult, ThxSpreadSheetFormulaErrorCode AError) { AResult.SetError(AError); }

// One-argument functions: read x, apply.
template <long double (*F)(TResult&, long double)>
void Unary(TResult& AResult, TParams AParams)
{
  long double x;
  if (!ReadNumber(AResult, AParams, 0, x))
    return;
  // F gets AResult so that it can refuse x with an error; the number it returns then is a
  // placeholder, and the Validate test keeps it from being pushed.
  const long double r = F(AResult, x);
  if (AResult.Validate())
    PushNumber(AResult, r);
}

// Lets a one-line function report an error inside a conditional expression, which Fail cannot do
// because it returns nothing.
long double Err(TResult& AResult, ThxSpreadSheetFormulaErrorCode AError)
{
  AResult.SetError(AError);
  return 0.0L;
}

// --- Elementary ---
long double FnAbs(TResult&, long double x) { return std::fabs(x); }
long double FnExp(TResult&, long double x) { return std::exp(x); }
long double FnLn(TResult& R, long double x) { return x <= 0 ? Err(R, ecNUM) : std::log(x); }
long double FnLog10(TResult& R, long double x) { return x <= 0 ? Err(R, ecNUM) : std::log10(x); }
long double FnSqrt(TResult& R, long double x) { return x < 0 ? Err(R, ecNUM) : std::sqrt(x); }
// --- Trigonometric ---
long double FnSin(TResult&, long double x) { return std::sin(x); }
long double FnCos(TResult&, long double x) { return std::cos(x); }
long double FnTan(TResult&, long double x) { return std::tan(x); }
// No test for a zero cosine is needed: odd multiples of Pi / 2 are irrational, so no
// floating-point x hits one exactly.
long double FnSec(TResult&, long double x) { return 1.0L / std::cos(x); }
// Zero is the one argument that makes the sine exactly 0; other multiples of Pi cannot be
// represented, so near them the result is large but finite. FnCot relies on the same.
long double FnCsc(TResult& R, long double x) { return x == 0 ? Err(R, ecDivByZero) : 1.0L / std::sin(x); }
long double FnCot(TResult& R, long double x) { return x == 0 ? Err(R, ecDivByZero) : 1.0L / std::tan(x); }
long double FnAsin(TResult& R, long double x) { return std::fabs(x) > 1 ? Err(R, ecNUM) : std::asin(x); }
long double FnAcos(TResult& R, long double x) { return std::fabs(x) > 1 ? Err(R, ecNUM) : std::acos(x); }
long double FnAtan(TResult&, long double x) { return std::atan(x); }
long double FnAcot(TResult&, long double x) { return std::fabs(x) <= 1e-16L ? Pi / 2 : std::atan(1.0L / x); }
long double FnDegrees(TResult&, long double x) { return x * 57.295779513082320877L; }
long double FnRadians(TResult&, long double x) { return x * 0.017453292519943295769L; }
// --- Hyperbolic ---
long double FnSinh(TResult&, long double x) { return x == 0 ? 0.0L : (std::exp(x) - std::exp(-x)) / 2; }
long double FnCosh(TResult&, long double x) { return x == 0 ? 1.0L : (std::exp(x) + std::exp(-x)) / 2; }
long double FnTanh(TResult&, long double x) { return std::tanh(x); }
long double FnSech(TResult& R, long double x) { return 1.0L / FnCosh(R, x); }
long double FnCsch(TResult& R, long double x) { return x == 0 ? Err(R, ecDivByZero) : 1.0L / FnSinh(R, x); }
long double FnCoth(TResult& R, long double x) { return x == 0 ? Err(R, ecDivByZero) : 1.0L / std::tanh(x); }
long double FnAsinh(TResult&, long double x) { return std::log(x + std::sqrt(x * x + 1)); }
long double FnAcosh(TResult& R, long double x)
{
  return std::fabs(x) < 1 ? Err(R, ecNUM) : std::log(x + (x + 1) * std::sqrt((x - 1) / (x + 1)));
}
// Both ends are refused: at 1 the quotient divides by zero, and at -1 it is 0 and has no
// logarithm. For x = 0.5 the result is half of ln(1.5 / 0.5), about 0.549.
long double FnAtanh(TResult& R, long double x) { return std::fabs(x) >= 1 ? Err(R, ecNUM) : 0.5L * std::log((x + 1) / (1 - x)); }
// Below -1 numerator and denominator are both negative, so the quotient stays positive. For x = 2
// the result is half of ln 3, about 0.549.
long double FnAcoth(TResult& R, long double x) { return std::fabs(x) <= 1 ? Err(R, ecNUM) : 0.5L * std::log((x + 1) / (x - 1)); }

// Divides two natural logarithms, so LOG(8, 2) is ln 8 / ln 2 = 3.
void FnLOG(TResult& AResult, TParams AParams)
{
  long double number, base;
  if (!ReadNumberDef(AResult, AParams, 0, 0, number))
    return;
  Variant b;
  if (!AResult.ExtractNumericParameterDef(b, Variant(10), Variant(0), AParams, 1))
    return;
  base = b.ToDouble();
  // A base of 1 has the logarithm 0, which would be the divisor. This test comes first, so LOG(-5,
  // 1) reports ecDivByZero and not ecNUM.
  if (base == 1)
    return Fail(AResult, ecDivByZero);
  if (number <= 0 || base <= 0)
    return Fail(AResult, ecNUM);
  PushNumber(AResult, std::log(number) / std::log(base));
}

void FnPOWER(TResult& AResult, TParams AParams)
{
  long double base, exponent;
  if (!ReadNumberDef(AResult, AParams, 0, 0, base) || !ReadNumberDef(AResult, AParams, 1, 0, exponent))
    return;
  // std::pow(0, 0) returns 1, so this case has to be caught before the call.
  if (base == 0 && exponent == 0)
    return Fail(AResult, ecNUM);
  // A negative power of zero is a division by zero; std::pow would return infinity for it.
  if (base == 0 && exponent < 0)
    return Fail(AResult, ecDivByZero);
  if (base < 0 && exponent < 0 && exponent != std::truncl(exponent))
    return Fail(AResult, ecNUM);
  PushNumber(AResult, std::pow(base, exponent));
}

// Multiplies before taking the root: SQRTPI(2) is the root of about 6.2832, which is about 2.5066.
// The argument is read with ReadNumberWithoutBoolean, while the functions run through Unary use
// ReadNumber.
void FnSQRTPI(TResult& AResult, TParams AParams)
{
  long double x;
  if (!ReadNumberWithoutBoolean(AResult, AParams, 0, x))
    return;
  if (x < 0)
    return Fail(AResult, ecNUM);
  PushNumber(AResult, std::sqrt(x * Pi));
}

void FnPI(TResult& AResult, TParams) { PushNumber(AResult, Pi); }

// The worksheet order is x then y, the reverse of std::atan2, so the arguments are swapped in the
// call: ATAN2(1, 2) is std::atan2(2, 1), about 1.107.
void FnATAN2(TResult& AResult, TParams AParams)
{
  long double x, y;
  if (!ReadNumber(AResult, AParams, 0, x) || !ReadNumber(AResult, AParams, 1, y))
    return;
  // std::atan2(0, 0) returns a number rather than failing, so the undefined angle at the origin is
  // caught here.
  if (x == 0 && y == 0)
    return Fail(AResult, ecDivByZero);
  PushNumber(AResult, std::atan2(y, x));
}

// --- Rounding to digits ---

bool ReadDigits(TResult& AResult, TParams AParams, long double& ANumber, long double& APower, bool ATruncDigits)
{
  long double digits;
  if (!ReadNumber(AResult, AParams, 0, ANumber) || !ReadNumber(AResult, AParams, 1, digits))
    return false;
  // A digit count of 2 gives the factor 100, and -2 gives 0.01, which makes the callers round to
  // hundreds. A fractional count is cut or rounded as the caller asks: 2.7 becomes 2 for FnROUND
  // and FnROUNDDOWN but 3 for FnROUNDUP.
  APower = std::pow(10.0L, ATruncDigits ? std::truncl(digits) : std::nearbyintl(digits));
  return true;
}

// Scales the number so that the last wanted digit becomes the units digit, cuts the rest, and
// steps one unit away from zero when the scaled magnitude reaches the halfway point. ROUND(-2.5,
// 0) has t = -2, s = -1 and a = c = 2.5, so t becomes -3.
void FnROUND(TResult& AResult, TParams AParams)
{
  long double number, p;
  if (!ReadDigits(AResult, AParams, number, p, true))
    return;
  long double t = std::truncl(number * p);
  const long double s = Sign(number);
  const long double a = std::fabs(number * p), c = std::fabs(t + 0.5L * s);
  // A decimal such as 1.005 is stored slightly too low; scaled by 100 it falls about 1e-14 short
  // of the halfway point 100.5. The tolerance is then about 1e-10, well above that gap, so t goes
  // from 100 to 101 and the result is 1.01. It grows with the magnitude and is never less than
  // 1e-12.
  const long double e = std::max(1e-12L, 1e-12L * std::min(a, c));
  if (!(c - a > e))
    t += s;
  PushNumber(AResult, t / p);
}

// Shared by ROUNDDOWN and TRUNC: cuts the magnitude and puts the sign back, so rounding goes
// toward zero on both sides. For -2.79 with p = 10 the magnitude 27.9 is cut to 27 and the result
// is -2.7.
void RoundDown(TResult& AResult, long double number, long double p)
{
  const long double b = std::fabs(number * p);
  long double n = std::truncl(b);
  // A fraction within 1e-10 of a whole unit is taken as that unit. The stored 0.29 times 100 comes
  // to just under 29; plain cutting would give 28 and the result 0.28 instead of 0.29.
  if (std::fabs(std::fabs(b - n) - 1) <= 1e-10L)
    n += 1;
  PushNumber(AResult, Sign(number) * n / p);
}

void FnROUNDDOWN(TResult& AResult, TParams AParams)
{
  long double number, p;
  if (ReadDigits(AResult, AParams, number, p, true))
    RoundDown(AResult, number, p);
}

void FnTRUNC(TResult& AResult, TParams AParams)
{
  long double number, digits;
  // The digit count may be left out here and is then 0, which gives the factor 1, so TRUNC(-8.9)
  // is -8. ReadDigits reads both arguments with ReadNumber and has no such default.
  if (ReadNumberDef(AResult, AParams, 0, 0, number) && ReadOptionalNumber(AResult, AParams, 1, 0, digits))
    RoundDown(AResult, number, std::pow(10.0L, std::truncl(digits)));
}

// Works on the magnitude, so it rounds away from zero: ROUNDUP(-2.11, 1) scales to 21.1, steps to
// 22 and returns -2.2.
void FnROUNDUP(TResult& AResult, TParams AParams)
{
  long double number, p;
  if (!ReadDigits(AResult, AParams, number, p, false))
    return;
  const long double b = std::fabs(number * p);
  long double n = std::truncl(b);
  // 2.1 is stored slightly too high, so 2.1 times 10 can leave a tiny fraction over 21. The bound
  // ignores such residue; without it ROUNDUP(2.1, 1) could return 2.2.
  if (Frac(b) > 1e-12L)
    n += 1;
  PushNumber(AResult, Sign(number) * n / p);
}

// --- Rounding to a multiple ---

enum TMultipleKind { mkCeiling, mkFloor, mkCeilingMath, mkFloorMath, mkCeilingPrecise, mkFloorPrecise };

// One body serves the CEILING and FLOOR variants, with K fixed at compile time. It divides
// magnitudes, cuts the quotient to n, and lets K decide whether to add one more multiple. The sign
// is put back at the end, so up means away from zero, not toward larger values: a floor of a
// negative number may need it.
template <TMultipleKind K>
void RoundToMultiple(TResult& AResult, TParams AParams)
{
  long double number, significance, mode = 0;
  if (!ReadNumber(AResult, AParams, 0, number))
    return;
  // CEILING and FLOOR read the significance as a plain argument; the other kinds take 1 when it is
  // left out and so round to integers.
  if (K == mkCeiling || K == mkFloor) {
    if (!ReadNumber(AResult, AParams, 1, significance))
      return;
  } else if (!ReadOptionalNumber(AResult, AParams, 1, 1, significance))
    return;
  if ((K == mkCeilingMath || K == mkFloorMath) && !ReadOptionalNumber(AResult, AParams, 2, 0, mode))
    return;
  // For these two kinds a positive number cannot go with a negative significance. A negative
  // number may have either, and the sign of the significance then selects the direction below.
  if ((K == mkCeiling || K == mkFloor) && number > 0 && significance < 0)
    return Fail(AResult, ecNUM);
  // Zero returns before any division. The order matters for FLOOR: FLOOR(0, 0) is 0, while
  // FLOOR(5, 0) goes on to ecDivByZero. The other kinds return 0 for a zero significance.
  if (number == 0 || (K != mkFloor && significance == 0)) {
    AResult.AddValue(0);
    return;
  }
  if (K == mkFloor && significance == 0)
    return Fail(AResult, ecDivByZero);
  const long double q = std::fabs(number / significance);
  long double n = std::truncl(q);
  const long double f = Frac(q);
  bool up = false;
  switch (K) {
  // Steps away from zero when both signs agree: CEILING(2.5, 1) is 3, CEILING(-2.5, -1) is -3, but
  // CEILING(-2.5, 1) is -2. The bound 1e-12 ignores a rounding residue, as in CEILING(1.1, 0.1),
  // whose quotient can come out a hair over 11.
  case mkCeiling: up = f > 1e-12L && number * significance > 0; break;
  // A negative number with a positive significance moves away from zero: FLOOR(-2.5, 1) is -3,
  // while FLOOR(-2.5, -1) is -2.
  case mkFloor: up = f > 1e-12L && number < 0 && significance > 0; break;
  // Mode matters for negative numbers alone: CEILING.MATH(-5.5, 2) has q = 2.75 and gives -4, and
  // with mode 1 it steps to -6.
  case mkCeilingMath: up = f != 0 && (number > 0 || (number < 0 && mode != 0)); break;
  // Mode works the other way round here: FLOOR.MATH(-5.5, 2) steps to -6, and with mode 1 it stays
  // at -4.
  case mkFloorMath: up = f != 0 && number < 0 && mode == 0; break;
  case mkCeilingPrecise: up = f != 0 && number > 0; break;
  case mkFloorPrecise: up = f != 0 && number < 0; break;
  }
  if (up)
    n += 1;
  PushNumber(AResult, Sign(number) * std::fabs(significance) * n);
}

void FnMROUND(TResult& AResult, TParams AParams)
{
  long double number, multiple;
  if (!BothPresent(AResult, AParams) || !ReadNumber(AResult, AParams, 0, number) || !ReadNumber(AResult, AParams, 1, multiple))
    return;
  // The signs must agree. This also makes q non-negative below, which the comparison of its
  // fraction with 0.5 relies on.
  if (number * multiple < 0)
    return Fail(AResult, ecNUM);
  if (number == 0 || multiple == 0) {
    AResult.AddValue(0);
    return;
  }
  // MROUND(-8, -3) has q of about 2.67, so t = 2 is raised to 3 and the result is -9; MROUND(7, 3)
  // has about 2.33 and gives 6. A zero multiple has already returned, so the division is defined.
  const long double q = number / multiple;
  const long double t = std::truncl(q);
  PushNumber(AResult, multiple * (Frac(q) >= 0.5L ? t + 1 : t));
}

// --- Rounding to integers ---

void FnINT(TResult& AResult, TParams AParams)
{
  long double x;
  // std::floor goes toward minus infinity, so INT(-2.5) is -3 where TRUNC gives -2.
  if (ReadNumber(AResult, AParams, 0, x))
    PushInteger(AResult, std::floor(x));
}

// Works on the cut magnitude and restores the sign, so it rounds away from zero. 3.2 is cut to 3,
// which is odd, and one step gives 4; 2.1 is cut to 2, which is even but too small, so it takes
// two steps to 4. An even integer stays as it is, and so does 0.
void FnEVEN(TResult& AResult, TParams AParams)
{
  long double x;
  if (!ReadNumber(AResult, AParams, 0, x))
    return;
  long double n = std::fabs(std::truncl(x));
  if (std::fmod(n, 2.0L) != 0)
    n += 1;
  else if (Frac(x) != 0)
    n += 2;
  PushInteger(AResult, Sign(x) * n);
}

// First moves a fractional number to the next integer away from zero, then one further if that is
// even: 2.3 becomes 3 and stays, 3.2 becomes 4 and then 5, -3.2 becomes -4 and then -5. Zero is
// even and counts as non-negative, so ODD(0) is 1.
void FnODD(TResult& AResult, TParams AParams)
{
  long double x;
  if (!ReadNumber(AResult, AParams, 0, x))
    return;
  if (Frac(x) != 0)
    x = x >= 0 ? std::truncl(x + 1) : std::truncl(x - 1);
  if (std::fmod(std::truncl(x), 2.0L) == 0)
    x += x >= 0 ? 1 : -1;
  PushInteger(AResult, x);
}

void FnSIGN(TResult& AResult, TParams AParams)
{
  long double x;
  if (ReadNumber(AResult, AParams, 0, x))
    AResult.AddValue(int(Sign(x)));
}

// --- Factorials and combinations ---

void FnFACT(TResult& AResult, TParams AParams)
{
  long double x;
  if (!ReadNumber(AResult, AParams, 0, x))
    return;
  // The fraction is cut before the range test, so 170.9 counts as 170.
  const long double n = std::truncl(x);
  // Beyond 170! the value leaves the double range: no need to multiply that far.
  if (n < 0 || n > 170)
    return Fail(AResult, ecNUM);
  PushNumber(AResult, hxSpreadSheetFactorial(n));
}

// Multiplies every second integer downwards: 7 gives 7 * 5 * 3 = 105 and 6 gives 6 * 4 * 2 = 48.
// For 0 and -1 the loop does not run and the result is 1, so the range test refuses only what lies
// below -1.
void FnFACTDOUBLE(TResult& AResult, TParams AParams)
{
  long double x;
  if (!ReadNumber(AResult, AParams, 0, x))
    return;
  if (x < -1)
    return Fail(AResult, ecNUM);
  long double result = 1;
  for (long double factor = std::truncl(x); factor > 1; factor -= 2) {
    result = std::truncl(result * factor);
    if (std::isinf(result))
      break; // reported as #NUM! below; also ends huge arguments quickly
  }
  PushNumber(AResult, result);
}

// Both counts are cut first, so COMBIN(5.9, 2.9) is the 10 ways to choose 2 of 5, and the tests
// see the integers that are used.
void FnCOMBIN(TResult& AResult, TParams AParams)
{
  long double number, chosen;
  if (!ReadNumber(AResult, AParams, 0, number) || !ReadNumber(AResult, AParams, 1, chosen))
    return;
  number = std::truncl(number);
  chosen = std::truncl(chosen);
  if (number < 0 || chosen < 0 || number < chosen)
    return Fail(AResult, ecNUM);
  PushNumber(AResult, hxSpreadSheetCombination(number, chosen));
}

// Choosing k of n with repetition equals choosing k of n + k - 1 without it: COMBINA(4, 3) is C(6,
// 3) = 20.
void FnCOMBINA(TResult& AResult, TParams AParams)
{
  long double number, chosen;
  if (!ReadNumber(AResult, AParams, 0, number) || !ReadNumber(AResult, AParams, 1, chosen))
    return;
  number = std::truncl(number);
  chosen = std::truncl(chosen);
  // Nothing can be chosen from no items, but choosing none from none is one way. That case returns
  // 1 without the general formula, which would otherwise be asked for C(-1, 0).
  if (number < 0 || chosen < 0 || (number == 0 && chosen > 0))
    return Fail(AResult, ecNUM);
  // C(number + chosen - 1, chosen), formed from the shorter of its products: the long one
  // overflows long before the coefficient does.
  PushNumber(AResult, chosen == 0 ? 1.0L : hxSpreadSheetCombination(number + chosen - 1, chosen));
}

// --- Radix conversion ---

const QString Digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
// The longest text a cell holds; BASE pads no further.
constexpr long double MaxTextLength = 32767;

void FnBASE(TResult& AResult, TParams AParams)
{
  long double number, radix, minLength;
  if (!ReadNumber(AResult, AParams, 0, number) || !ReadNumber(AResult, AParams, 1, radix) ||
      !ReadOptionalNumber(AResult, AParams, 2, 0, minLength))
    return;
  radix = std::truncl(radix);
  // The upper limit on the number keeps the conversion to quint64 within range, and the limit on
  // the length keeps the padding within an int.
  if (number < 0 || radix < 2 || radix > 36 || minLength < 0 || number >= Int64Limit || minLength > MaxTextLength)
    return Fail(AResult, ecNUM);
  quint64 n = quint64(number);
  const quint64 r = quint64(radix);
  QString text;
  // Takes digits from the low end and puts each in front. For 255 and radix 16 the loop writes F
  // and leaves 15, and the line after it writes the leading F. Stopping at n < r leaves one digit
  // for that line, so the number 0 gives one zero and not an empty text.
  while (n >= r) {
    text.prepend(Digits[int(n % r)]);
    n /= r;
  }
  text.prepend(Digits[int(n)]);
  // The minimum length pads but never shortens: BASE(5, 2, 8) turns 101 into 00000101.
  const int length = int(std::truncl(minLength));
  if (length > text.length())
    text.prepend(QString(length - text.length(), QLatin1Char('0')));
  AResult.AddValue(text);
}

// Adds digit times place value from the left: 1F with radix 16 is 1 * 16 + 15 * 1 = 31. The text
// is upper-cased to match Digits, so lower-case letters count too. A text of length 0 skips the
// loop and gives 0.
void FnDECIMAL(TResult& AResult, TParams AParams)
{
  const QString text = AResult.ExtractStringParameter(AParams, 0).toUpper();
  if (!AResult.Validate())
    return;
  long double radix;
  if (!ReadNumber(AResult, AParams, 1, radix))
    return;
  radix = std::truncl(radix);
  if (radix < 2 || radix > 36)
    return Fail(AResult, ecNUM);
  qint64 sum = 0;
  const int length = int(text.length());
  for (int i = 0; i < length; ++i) {
    const int digit = int(Digits.indexOf(text[i]));
    // indexOf gives -1 for a character outside Digits. A digit must also lie below the radix, so a
    // 2 is refused with radix 2.
    if (digit < 0 || digit >= radix)
      return Fail(AResult, ecNUM);
    const long double power = std::truncl(std::pow(radix, static_cast<long double>(length - 1 - i)));
    // The size test has to come before the cast, since converting a long double beyond the qint64
    // range is undefined; the builtin then catches a sum that overflows although each term fits.
    const long double term = digit * power;
    // A sum beyond 64 bits has no integer result.
    if (term >= Int64Limit || __builtin_add_overflow(sum, qint64(term), &sum))
      return Fail(AResult, ecNUM);
  }
  AResult.AddValue(Variant::FromInt64(sum));
}

// --- Division ---

void FnMOD(TResult& AResult, TParams AParams)
{
  // The arguments stay Variants so that their types are still known when the result is stored, and
  // so that 64-bit integers can be read whole: a double cannot hold every integer beyond 2^53.
  Variant nv, dv;
  if (!AResult.ExtractNumericParameter(nv, AParams, 0) || !AResult.ExtractNumericParameter(dv, AParams, 1))
    return;
  const long double number = nv.IsInteger() ? nv.Int64Value() : nv.ToDouble();
  const long double divisor = dv.IsInteger() ? dv.Int64Value() : dv.ToDouble();
  if (divisor == 0)
    return Fail(AResult, ecDivByZero);
  // Flooring the quotient gives the remainder the sign of the divisor: MOD(-7, 3) has f = -3 and r
  // = -7 + 9 = 2, and MOD(7, -3) has f = -3 and r = 7 - 9 = -2.
  const long double f = std::floor(number / divisor);
  long double r = number - divisor * f;
  if (divisor * r < 0)
    r = -r;
  // Integers stay integers, as in the arithmetic of values.
  if ((nv.IsInteger() || nv.IsBoolean()) && (dv.IsInteger() || dv.IsBoolean()))
    PushInteger(AResult, r);
  else
    PushNumber(AResult, r);
}

void FnQUOTIENT(TResult& AResult, TParams AParams)
{
  long double numerator, denominator;
  if (!BothPresent(AResult, AParams) || !ReadNumber(AResult, AParams, 0, numerator) ||
      !ReadNumberWithoutBoolean(AResult, AParams, 1, denominator))
    return;
  if (denominator == 0)
    return Fail(AResult, ecDivByZero);
  // Cuts toward zero, unlike the floor in FnMOD: QUOTIENT(-10, 3) is -3, not -4.
  PushInteger(AResult, std::truncl(numerator / denominator));
}

// --- Random numbers ---

std::mt19937_64& Generator()
{
  // Created and seeded on the first call, then kept for the life of the program. RAND and
  // RANDBETWEEN draw from this one engine, so a draw by either moves the sequence on for both.
  static std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

void FnRAND(TResult& AResult, TParams)
{
  // The distribution is half-open: 0 belongs to the range, 1 does not.
  AResult.AddValue(std::uniform_real_distribution<double>(0.0, 1.0)(Generator()));
}

void FnRANDBETWEEN(TResult& AResult, TParams AParams)
{
  long double bottom, top;
  if (!BothPresent(AResult, AParams) || !ReadNumberWithoutBoolean(AResult, AParams, 0, bottom) ||
      !ReadNumberWithoutBoolean(AResult, AParams, 1, top))
    return;
  if (bottom > top)
    return Fail(AResult, ecNUM);
  // The bounds as 64-bit integers (beyond that there is no integer result).
  if (std::fabs(bottom) >= 4.6e18L || std::fabs(top) >= 4.6e18L)
    return Fail(AResult, ecNUM);
  const qint64 lo = qint64(bottom >= 0 ? std::truncl(bottom) : std::truncl(bottom) - 1);
  const qint64 hi = qint64(top >= 0 ? std::truncl(top) : std::truncl(top) - 1);
  // r is an offset from the lower bound: for 1 to 6 it runs from 0 to 5. With both bounds under
  // 4.6e18 in size, hi - lo stays below the qint64 limit of about 9.22e18, so the subtraction
  // cannot overflow.
  const quint64 r = std::uniform_int_distribution<quint64>(0, quint64(hi - lo))(Generator());
  long double v = std::nearbyintl(bottom + static_cast<long double>(r));
  // Rounding can fall below a fractional lower bound: 1.2 with r = 0 rounds to 1, which is
  // replaced by lo + 1 = 2.
  if (v < bottom)
    v = lo + 1;
  // A range narrower than 1 may hold no integer: for 1.2 to 1.4 the v of 2 lies above top and is
  // kept, since hi + 1 is also 2. In a wider range v is held to hi: for 1.5 to 3.5 the offset 2
  // gives 3.5, which rounds to 4 and is cut to 3.
  if (top - bottom < 1) {
    if (v > top)
      v = std::min(v, static_cast<long double>(hi + 1));
  } else
    v = std::min(v, static_cast<long double>(hi));
  PushInteger(AResult, v);
}

// The matrix product of two arrays of numbers.
void FnMMULT(TResult& AResult, TParams AParams)
{
  ThxArgumentToken A[2] = {hxEvaluateArrayArgument(AResult, AParams, 0), hxEvaluateArrayArgument(AResult, AParams, 1)};
  ThxSpreadSheetFormulaTokenDimension D[2];
  for (int I = 0; I < 2; ++I) {
    if (A[I].Error != ecNone || !A[I].Token) {
      Fail(AResult, A[I].Error != ecNone ? A[I].Error : ecValue);
      return;
    }
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    D[I] = A[I].Token->GetDimension(error);
    if (error != ecNone) {
      Fail(AResult, error);
      return;
    }
  }
  // The columns of the left array must match the rows of the right one; the result takes the left
  // one's rows and the right one's columns.
  if (D[0].ColumnCount != D[1].RowCount || D[0].RowCount <= 0 || D[1].ColumnCount <= 0) {
    Fail(AResult, ecValue);
    return;
  }
  // Both arrays are copied row by row into flat vectors, so item (R, C) sits at R * ColumnCount +
  // C; the multiplication below depends on that order.
  std::vector<Variant> M[2];
  for (int I = 0; I < 2; ++I)
    for (int R = 0; R < D[I].RowCount; ++R)
      for (int C = 0; C < D[I].ColumnCount; ++C) {
        Variant V;
        ThxSpreadSheetFormulaErrorCode error = ecNone;
        A[I].Token->GetValueAsArrayItem(R, C, V, error);
        // A single item with an error, or one that is neither a number nor a date, ends the whole
        // function, and no partial result is pushed.
        if (error != ecNone) {
          Fail(AResult, error);
          return;
        }
        if (!(V.IsNumber() || V.IsDate())) {
          Fail(AResult, ecValue);
          return;
        }
        // Dates take part as plain numbers, so the arithmetic below gets no date Variants.
        M[I].push_back(V.IsDate() ? Variant(V.ToDouble()) : V);
      }
  const FormatSettings& S = AResult.FormatSettings().Data();
  const int N = D[0].ColumnCount, rows = D[0].RowCount, columns = D[1].ColumnCount;
  std::vector<Variant> product;
  // A failure in the Variant arithmetic arrives as an exception; it becomes ecNUM here, and the
  // items already computed are dropped.
  try {
    for (int R = 0; R < rows; ++R)
      for (int C = 0; C < columns; ++C) {
        // Each sum starts from the integer 0 and adds row R of the left array times column C of
        // the right one. For {1,2;3,4} and {5,6;7,8} the first item is 1 * 5 + 2 * 7 = 19, with
        // the 7 found at index 1 * 2 + 0 = 2.
        Variant sum(0);
        for (int K = 0; K < N; ++K)
          sum = VarAdd(sum, VarMultiply(M[0][size_t(R) * N + K], M[1][size_t(K) * columns + C], S), S);
        product.push_back(sum);
      }
  } catch (const EhxVariantError&) {
    Fail(AResult, ecNUM);
    return;
  }
  PushArray(AResult, rows, columns, product);
}

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GMathRows[] = {
  {{"sfnAbs", QStringLiteral("ABS")}, Unary<FnAbs>, 24, {fpkValue}, frkValue, 0, true,
   {"sfnAbsDescription", QStringLiteral("Returns the absolute value.")}},
  {{"sfnAcos", QStringLiteral("ACOS")}, Unary<FnAcos>, 99, {fpkValue}, frkValue, 0, true,
   {"sfnAcosDescription", QStringLiteral("Returns the arccosine of a number, in radians in the range 0 to Pi.")}},
  {{"sfnAcosh", QStringLiteral("ACOSH")}, Unary<FnAcosh>, 233, {fpkValue}, frkValue, 0, true,
   {"sfnAcoshDescription", QStringLiteral("Returns the inverse hyperbolic cosine of a number.")}},
  {{"sfnAcot", QStringLiteral("ACOT")}, Unary<FnAcot>, 255, {fpkValue}, frkValue, 1, true,
   {"sfnAcotDescription", QStringLiteral("Returns the arccotangent of a number, in radians in the range 0 to Pi.")}},
  {{"sfnAcoth", QStringLiteral("ACOTH")}, Unary<FnAcoth>, 255, {fpkValue}, frkValue, 1, true,
   {"sfnAcothDescription", QStringLiteral("Returns the inverse hyperbolic cotangent of a number.")}},
  {{"sfnAggregate", QStringLiteral("AGGREGATE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnAggregateDescription", QStringLiteral("Returns an aggregate, such as a sum, an average or a count, of a list or range, with the option to ignore hidden rows and error values.")}},
  {{"sfnArabic", QStringLiteral("ARABIC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnArabicDescription", QStringLiteral("Converts a Roman numeral to an Arabic numeral.")}},
  {{"sfnAsin", QStringLiteral("ASIN")}, Unary<FnAsin>, 98, {fpkValue}, frkValue, 0, true,
   {"sfnAsinDescription", QStringLiteral("Returns the arcsine of a number, in radians in the range -Pi/2 to Pi/2.")}},
  {{"sfnAsinh", QStringLiteral("ASINH")}, Unary<FnAsinh>, 232, {fpkValue}, frkValue, 0, true,
   {"sfnAsinhDescription", QStringLiteral("Returns the inverse hyperbolic sine of a number.")}},
  {{"sfnAtan", QStringLiteral("ATAN")}, Unary<FnAtan>, 18, {fpkValue}, frkValue, 0, true,
   {"sfnAtanDescription", QStringLiteral("Returns the arctangent of a number, in radians in the range -Pi/2 to Pi/2.")}},
  {{"sfnAtan2", QStringLiteral("ATAN2")}, FnATAN2, 97, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnAtan2Description", QStringLiteral("Returns the arctangent of the specified x- and y-coordinates, in radians between -Pi and Pi, excluding -Pi.")}},
  {{"sfnAtanh", QStringLiteral("ATANH")}, Unary<FnAtanh>, 234, {fpkValue}, frkValue, 0, true,
   {"sfnAtanhDescription", QStringLiteral("Returns the inverse hyperbolic tangent of a number.")}},
  {{"sfnBase", QStringLiteral("BASE")}, FnBASE, 255, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 1, true,
   {"sfnBaseDescription", QStringLiteral("Converts a number into a text representation with the given radix (base).")}},
  {{"sfnCeiling", QStringLiteral("CEILING")}, RoundToMultiple<mkCeiling>, 288, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnCeilingDescription", QStringLiteral("Rounds a number up, away from zero, to the nearest multiple of significance.")}},
  {{"sfnCeiling_Math", QStringLiteral("CEILING.MATH")}, RoundToMultiple<mkCeilingMath>, 255, {fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 1, true,
   {"sfnCeiling_MathDescription", QStringLiteral("Rounds a number up to the nearest integer or to the nearest multiple of significance.")}},
  {{"sfnCeiling_Precise", QStringLiteral("CEILING.PRECISE")}, RoundToMultiple<mkCeilingPrecise>, 255, {fpkValue, fpkNonRequiredValue}, frkValue, 1, true,
   {"sfnCeiling_PreciseDescription", QStringLiteral("Returns a number that is rounded up to the nearest integer or to the nearest multiple of significance.")}},
  {{"sfnCombin", QStringLiteral("COMBIN")}, FnCOMBIN, 276, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnCombinDescription", QStringLiteral("Returns the number of combinations for a given number of items.")}},
  {{"sfnCombinA", QStringLiteral("COMBINA")}, FnCOMBINA, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnCombinADescription", QStringLiteral("Returns the number of combinations, with repetitions, for a given number of items.")}},
  {{"sfnCos", QStringLiteral("COS")}, Unary<FnCos>, 16, {fpkValue}, frkValue, 0, true,
   {"sfnCosDescription", QStringLiteral("Returns the cosine of an angle.")}},
  {{"sfnCosh", QStringLiteral("COSH")}, Unary<FnCosh>, 230, {fpkValue}, frkValue, 0, true,
   {"sfnCoshDescription", QStringLiteral("Returns the hyperbolic cosine of a number.")}},
  {{"sfnCot", QStringLiteral("COT")}, Unary<FnCot>, 255, {fpkValue}, frkValue, 1, true,
   {"sfnCotDescription", QStringLiteral("Returns the cotangent of an angle.")}},
  {{"sfnCoth", QStringLiteral("COTH")}, Unary<FnCoth>, 255, {fpkValue}, frkValue, 1, true,
   {"sfnCothDescription", QStringLiteral("Returns the hyperbolic cotangent of a number.")}},
  {{"sfnCsc", QStringLiteral("CSC")}, Unary<FnCsc>, 255, {fpkValue}, frkValue, 1, true,
   {"sfnCscDescription", QStringLiteral("Returns the cosecant of an angle.")}},
  {{"sfnCsch", QStringLiteral("CSCH")}, Unary<FnCsch>, 255, {fpkValue}, frkValue, 1, true,
   {"sfnCschDescription", QStringLiteral("Returns the hyperbolic cosecant of an angle.")}},
  {{"sfnDecimal", QStringLiteral("DECIMAL")}, FnDECIMAL, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnDecimalDescription", QStringLiteral("Converts a text representation of a number in a given base into a decimal number.")}},
  {{"sfnDegrees", QStringLiteral("DEGREES")}, Unary<FnDegrees>, 343, {fpkValue}, frkValue, 0, true,
   {"sfnDegreesDescription", QStringLiteral("Converts radians to degrees.")}},
  {{"sfnExp", QStringLiteral("EXP")}, Unary<FnExp>, 21, {fpkValue}, frkValue, 0, true,
   {"sfnExpDescription", QStringLiteral("Returns e raised to the power of a given number.")}},
  {{"sfnEven", QStringLiteral("EVEN")}, FnEVEN, 279, {fpkValue}, frkValue, 0, true,
   {"sfnEvenDescription", QStringLiteral("Rounds a number up to the nearest even integer.")}},
  {{"sfnFact", QStringLiteral("FACT")}, FnFACT, 184, {fpkValue}, frkValue, 0, true,
   {"sfnFactDescription", QStringLiteral("Returns the factorial of a number.")}},
  {{"sfnFactDouble", QStringLiteral("FACTDOUBLE")}, FnFACTDOUBLE, 255, {fpkValue}, frkValue, 0, true,
   {"sfnFactDoubleDescription", QStringLiteral("Returns the double factorial of a number.")}},
  {{"sfnFloor", QStringLiteral("FLOOR")}, RoundToMultiple<mkFloor>, 285, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnFloorDescription", QStringLiteral("Rounds a number down, toward zero, to the nearest multiple of significance.")}},
  {{"sfnFloor_Math", QStringLiteral("FLOOR.MATH")}, RoundToMultiple<mkFloorMath>, 255, {fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnFloor_MathDescription", QStringLiteral("Rounds a number down to the nearest integer or to the nearest multiple of significance.")}},
  {{"sfnFloor_Precise", QStringLiteral("FLOOR.PRECISE")}, RoundToMultiple<mkFloorPrecise>, 255, {fpkValue, fpkNonRequiredValue}, frkValue, 1, true,
   {"sfnFloor_PreciseDescription", QStringLiteral("Returns a number that is rounded up to the nearest integer or to the nearest multiple of significance.")}},
  {{"sfnGCD", QStringLiteral("GCD")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnGCDDescription", QStringLiteral("Returns the greatest common divisor of two or more integers.")}},
  {{"sfnInt", QStringLiteral("INT")}, FnINT, 25, {fpkValue}, frkValue, 0, true,
   {"sfnIntDescription", QStringLiteral("Rounds a number down to the nearest integer.")}},
  {{"sfnIso_Ceiling", QStringLiteral("ISO.CEILING")}, RoundToMultiple<mkCeilingPrecise>, 255, {fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnIso_CeilingDescription", QStringLiteral("Returns a number that is rounded up to the nearest integer or to the nearest multiple of significance, regardless of the sign of the number.")}},
  {{"sfnLCM", QStringLiteral("LCM")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnLCMDescription", QStringLiteral("Returns the least common multiple of integers.")}},
  {{"sfnLn", QStringLiteral("LN")}, Unary<FnLn>, 22, {fpkValue}, frkValue, 0, true,
   {"sfnLnDescription", QStringLiteral("Returns the natural logarithm of a number.")}},
  {{"sfnLog", QStringLiteral("LOG")}, FnLOG, 109, {fpkValue}, frkValue, 0, true,
   {"sfnLogDescription", QStringLiteral("Returns the logarithm of a number to the specified base.")}},
  {{"sfnLog10", QStringLiteral("LOG10")}, Unary<FnLog10>, 23, {fpkValue}, frkValue, 0, true,
   {"sfnLog10Description", QStringLiteral("Returns the base-10 logarithm of a number.")}},
  {{"sfnMDeterm", QStringLiteral("MDETERM")}, nullptr, 163, hxSpreadSheetNoParamInfo, frkValue, 0, false,
   {"sfnMDetermDescription", QStringLiteral("Returns the matrix determinant of an array.")}},
  {{"sfnMInverse", QStringLiteral("MINVERSE")}, nullptr, 164, hxSpreadSheetNoParamInfo, frkValue, 0, false,
   {"sfnMInverseDescription", QStringLiteral("Returns the inverse matrix of the matrix stored in an array.")}},
  {{"sfnMMult", QStringLiteral("MMULT")}, FnMMULT, 165, {fpkArray, fpkArray}, frkArray, 0, false,
   {"sfnMMultDescription", QStringLiteral("Returns the matrix product of two arrays.")}},
  {{"sfnMod", QStringLiteral("MOD")}, FnMOD, 39, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnModDescription", QStringLiteral("Returns the remainder after a number is divided by a divisor.")}},
  {{"sfnMRound", QStringLiteral("MROUND")}, FnMROUND, 255, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnMRoundDescription", QStringLiteral("Returns a number rounded to the desired multiple.")}},
  {{"sfnMultiNomial", QStringLiteral("MULTINOMIAL")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnMultiNomialDescription", QStringLiteral("Returns the ratio of the factorial of a sum of values to the product of their factorials.")}},
  {{"sfnMUnit", QStringLiteral("MUNIT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnMUnitDescription", QStringLiteral("Returns the unit matrix for the  specified dimension.")}},
  {{"sfnOdd", QStringLiteral("ODD")}, FnODD, 298, {fpkValue}, frkValue, 0, true,
   {"sfnOddDescription", QStringLiteral("Rounds a number up to the nearest odd integer.")}},
  {{"sfnPi", QStringLiteral("PI")}, FnPI, 19, {}, frkValue, 0, true,
   {"sfnPiDescription", QStringLiteral("Returns the value of Pi, 3.14159265358979, accurate to 15 digits.")}},
  {{"sfnPower", QStringLiteral("POWER")}, FnPOWER, 337, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnPowerDescription", QStringLiteral("Returns the result of a number raised to a power.")}},
  {{"sfnProduct", QStringLiteral("PRODUCT")}, hxSpreadSheetFnPRODUCT, 183, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnProductDescription", QStringLiteral("Multiplies all the numbers given as arguments and returns the product.")}},
  {{"sfnQuotient", QStringLiteral("QUOTIENT")}, FnQUOTIENT, 255, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnQuotientDescription", QStringLiteral("Returns the integer portion of a division.")}},
  {{"sfnRadians", QStringLiteral("RADIANS")}, Unary<FnRadians>, 342, {fpkValue}, frkValue, 0, true,
   {"sfnRadiansDescription", QStringLiteral("Converts degrees to radians.")}},
  {{"sfnRand", QStringLiteral("RAND")}, FnRAND, 63, {}, frkValue, 0, true,
   {"sfnRandDescription", QStringLiteral("Returns a random number within the range between 0 and 1, inclusive.")}},
  {{"sfnRandBetween", QStringLiteral("RANDBETWEEN")}, FnRANDBETWEEN, 255, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnRandBetweenDescription", QStringLiteral("Returns a random integer number between the numbers you specify.")}},
  {{"sfnRound", QStringLiteral("ROUND")}, FnROUND, 27, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnRoundDescription", QStringLiteral("Rounds a number to the specified number of digits.")}},
  {{"sfnRoundDown", QStringLiteral("ROUNDDOWN")}, FnROUNDDOWN, 213, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnRoundDownDescription", QStringLiteral("Rounds a number down, toward zero, to the specified number of digits.")}},
  {{"sfnRoundUp", QStringLiteral("ROUNDUP")}, FnROUNDUP, 212, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnRoundUpDescription", QStringLiteral("Rounds a number up, away from zero, to the specified number of digits.")}},
  {{"sfnRoman", QStringLiteral("ROMAN")}, nullptr, 354, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnRomanDescription", QStringLiteral("Converts an Arabic numeral to a Roman numeral, as text.")}},
  {{"sfnSec", QStringLiteral("SEC")}, Unary<FnSec>, 255, {fpkValue}, frkValue, 1, true,
   {"sfnSecDescription", QStringLiteral("Returns the secant of an angle.")}},
  {{"sfnSech", QStringLiteral("SECH")}, Unary<FnSech>, 255, {fpkValue}, frkValue, 1, true,
   {"sfnSechDescription", QStringLiteral("Returns the hyperbolic secant of an angle.")}},
  {{"sfnSeriesSum", QStringLiteral("SERIESSUM")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnSeriesSumDescription", QStringLiteral("Returns the sum of a power series based on the formula.")}},
  {{"sfnSign", QStringLiteral("SIGN")}, FnSIGN, 26, {fpkValue}, frkValue, 0, true,
   {"sfnSignDescription", QStringLiteral("Returns the sign of a number: 1 if the number is positive, zero if it is zero, and -1 if it is negative.")}},
  {{"sfnSin", QStringLiteral("SIN")}, Unary<FnSin>, 15, {fpkValue}, frkValue, 0, true,
   {"sfnSinDescription", QStringLiteral("Returns the sine of an angle.")}},
  {{"sfnSinh", QStringLiteral("SINH")}, Unary<FnSinh>, 229, {fpkValue}, frkValue, 0, true,
   {"sfnSinhDescription", QStringLiteral("Returns the hyperbolic sine of a number.")}},
  {{"sfnSqrt", QStringLiteral("SQRT")}, Unary<FnSqrt>, 20, {fpkValue}, frkValue, 0, true,
   {"sfnSqrtDescription", QStringLiteral("Returns a positive square root.")}},
  {{"sfnSqrtPi", QStringLiteral("SQRTPI")}, FnSQRTPI, 255, {fpkValue}, frkValue, 0, true,
   {"sfnSqrtPiDescription", QStringLiteral("Returns the square root of a number multiplied by Pi.")}},
  {{"sfnSubTotal", QStringLiteral("SUBTOTAL")}, hxSpreadSheetFnSUBTOTAL, 344, {fpkValue, fpkUnlimited}, frkValue, 0, true,
   {"sfnSubTotalDescription", QStringLiteral("Returns a subtotal, such as a sum or an average, of a list or range, with the option to ignore hidden rows.")}},
  {{"sfnSum", QStringLiteral("SUM")}, hxSpreadSheetFnSUM, 4, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnSumDescription", QStringLiteral("Adds all the numbers in a range of cells.")}},
  {{"sfnSumIF", QStringLiteral("SUMIF")}, hxSpreadSheetFnSUMIF, 345, {fpkArray, fpkValue, fpkNonRequiredArray}, frkNonArrayValue, 0, false,
   {"sfnSumIFDescription", QStringLiteral("Adds the cells specified by a given condition or criteria.")}},
  {{"sfnSumIFS", QStringLiteral("SUMIFS")}, hxSpreadSheetFnSUMIFS, 255, {fpkArray, fpkArray, fpkValue, fpkNonRequiredUnlimited}, frkNonArrayValue, 0, false,
   {"sfnSumIFSDescription", QStringLiteral("Adds the cells in a range that meet multiple criteria.")}},
  {{"sfnSumProduct", QStringLiteral("SUMPRODUCT")}, hxSpreadSheetFnSUMPRODUCT, 228, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnSumProductDescription", QStringLiteral("Multiplies corresponding components in the given arrays and returns the sum of those products.")}},
  {{"sfnSumSQ", QStringLiteral("SUMSQ")}, hxSpreadSheetFnSUMSQ, 321, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnSumSQDescription", QStringLiteral("Returns the sum of the squares of the arguments.")}},
  {{"sfnSumX2MY2", QStringLiteral("SUMX2MY2")}, hxSpreadSheetFnSUMX2MY2, 304, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnSumX2MY2Description", QStringLiteral("Returns the sum of the difference of squares of corresponding values in two arrays.")}},
  {{"sfnSumX2PY2", QStringLiteral("SUMX2PY2")}, hxSpreadSheetFnSUMX2PY2, 305, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnSumX2PY2Description", QStringLiteral("Returns the sum of the sum of squares of corresponding values in two arrays.")}},
  {{"sfnSumXMY2", QStringLiteral("SUMXMY2")}, hxSpreadSheetFnSUMXMY2, 303, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnSumXMY2Description", QStringLiteral("Returns the sum of squares of differences of corresponding values in two arrays.")}},
  {{"sfnTan", QStringLiteral("TAN")}, Unary<FnTan>, 17, {fpkValue}, frkValue, 0, true,
   {"sfnTanDescription", QStringLiteral("Returns the tangent of an angle.")}},
  {{"sfnTanh", QStringLiteral("TANH")}, Unary<FnTanh>, 231, {fpkValue}, frkValue, 0, true,
   {"sfnTanhDescription", QStringLiteral("Returns the hyperbolic tangent of a number.")}},
  {{"sfnTrunc", QStringLiteral("TRUNC")}, FnTRUNC, 197, {fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnTruncDescription", QStringLiteral("Truncates a number to an integer or to the specified number of digits by removing the fractional part.")}},
};

}  // namespace

// The family object is built on the first call and shared by later ones, so the returned reference
// stays valid for the rest of the program.
const ThxSpreadSheetFunctionFamily& hxSpreadSheetMathFunctions()
{
  static const ThxSpreadSheetFunctionFamily family{ftMath, GMathRows};
  return family;
}

// Registers the same family object that hxSpreadSheetMathFunctions hands out, so both work from
// the one table GMathRows.
void hxSpreadSheetRegisterMathFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  hxSpreadSheetRegisterFunctionFamily(ARepository, hxSpreadSheetMathFunctions());
}
