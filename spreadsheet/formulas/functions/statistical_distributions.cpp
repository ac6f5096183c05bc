/*
 * Checks the arguments of statistical worksheet functions and computes densities, cumulative
 * probabilities and inverses in extended precision. A call rejects bad arguments with an error
 * code, cuts counts and degrees of freedom to whole numbers, evaluates a formula or sum, and
 * passes the number through ThxStatValue::Ok, which turns a non-finite result into ecNUM. Binomial
 * and hypergeometric terms switch to logarithms when their coefficients grow too large. The
 * inverse beta and gamma run in two solver objects that narrow a bracket around the root and keep
 * their working state in fields, so one Solve must finish before the object is reused.
 */
#include "spreadsheet/formulas/functions/statistical_distributions.h"

#include "spreadsheet/formulas/functions/statistical_special_functions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

using namespace hxStatConst;

namespace {

// The tolerance is absolute, not relative to the operands, which suits the solvers' comparisons
// with 0 and 1. A NaN operand makes the result false.
bool SameValue(long double a, long double b, long double tolerance = Epsilon)
{
  return std::fabs(a - b) <= tolerance;
}

constexpr long double MaxDegreesOfFreedom = 1E10L;

ThxStatValue NumError() { return ThxStatValue::Fail(ecNUM); }

// Past this ln C(n, k) the products of a coefficient overflow extended precision.
constexpr long double MaxLnProduct = 11000.0L;
// The most terms a sum takes in logarithms; longer sums of coefficients past the products give
// #NUM! (in bounded time) as before.
constexpr long double MaxLogTerms = 1E6L;

// The binomial term C(n, k)·pᵏ·(1 − p)ⁿ⁻ᵏ. A coefficient too large for its product, or powers
// that vanish beside it, are taken in logarithms when ALogs allows: the term itself is an
// ordinary number.
long double BinomialTerm(long double n, long double k, long double p, bool ALogs = true)
{
  // At p = 0 or p = 1 a logarithm would be infinite, while the powers still work because pow(0, 0)
  // is 1: for p = 0 and k = 0 the term is C(n, 0)·1·1 = 1.
  if (!ALogs || !(p > 0.0L) || !(p < 1.0L))
    return hxSpreadSheetCombination(n, k) * std::pow(p, k) * std::pow(1.0L - p, n - k);
  const long double lnC = hxSpreadSheetLnCombination(n, k);
  if (lnC < MaxLnProduct) {
    const long double term = hxSpreadSheetCombination(n, k) * std::pow(p, k) * std::pow(1.0L - p, n - k);
    if (std::isfinite(term) && term != 0.0L)
      return term;
  }
  // log1p(-p) keeps the digits of a small p that forming 1 - p first would round away.
  return std::exp(lnC + k * std::log(p) + (n - k) * std::log1p(-p));
}

// The sum of the terms for the counts from..to in increasing order. A sum that is no longer
// finite cannot recover, so the sum stops there, as it does at a term that ATerm gives as none
// (every later term is known to vanish).
template <class TTerm>
long double SumOverCounts(long double from, long double to, TTerm ATerm)
{
  // An empty range, to below from, leaves the sum at 0; the cumulative hypergeometric case relies
  // on this.
  long double sum = 0.0L;
  for (long double i = from; i <= to; i += 1.0L) {
    const std::optional<long double> term = ATerm(i);
    if (!term)
      break;
    sum += *term;
    if (!std::isfinite(sum))
      break;
  }
  return sum;
}

// The sum of the binomial terms from..to (the coefficients overflow within a few thousand terms).
long double BinomialSum(long double n, long double from, long double to, long double p)
{
  // The choice is made once for the whole range, so a sum with more than a million steps skips the
  // logarithms in each of its terms.
  const bool logs = to - from <= MaxLogTerms;
  return SumOverCounts(from, to, [&](long double i) -> std::optional<long double> { return BinomialTerm(n, i, p, logs); });
}

// A hypergeometric coefficient: C(a, b), 0 for b < 0 or a < b.
long double Coefficient(long double a, long double b)
{
  return b < 0.0L ? 0.0L : hxSpreadSheetCombination(a, b);
}

// The hypergeometric term C(K, k)·C(N − K, n − k) / C(N, n) (0 outside the possible counts):
// from the products while they stay finite, else in logarithms.
long double HypergeometricTerm(long double k, long double n, long double K, long double N, long double all)
{
  // Rejecting impossible counts first keeps the logarithmic branch below from seeing a negative
  // count or one larger than its set.
  if (k < 0.0L || k > K || n - k < 0.0L || n - k > N - K)
    return 0.0L;
  if (std::isfinite(all) && all > 0.0L) {
    // With N = 10, K = 4, n = 3 and k = 2 this is C(4, 2)·C(6, 1) / C(10, 3) = 6·6 / 120 = 0.3.
    const long double term = Coefficient(K, k) * Coefficient(N - K, n - k) / all;
    if (std::isfinite(term))
      return term;
  }
  return std::exp(hxSpreadSheetLnCombination(K, k) + hxSpreadSheetLnCombination(N - K, n - k) - hxSpreadSheetLnCombination(N, n));
}

} // namespace

ThxStatValue ThxStatValue::Ok(long double AValue)
{
  // The limit is that of a double although the value is wider, so a result that is finite only in
  // extended precision also becomes ecNUM. NaN fails the isfinite test.
  if (!std::isfinite(AValue) || std::fabs(AValue) > DBL_MAX)
    return Fail(ecNUM);
  // Comparing with zero also matches negative zero, so a negated zero result is stored as plain 0.
  return {ecNone, AValue == 0.0L ? 0.0L : AValue};
}

// ---------------------------------------------------------------------------------------------
// Inverse beta

long double ThxBetaInvSolver::Incbet(long double x) const
{
  return hxSpreadSheetIncompleteBeta(CurrentAlpha, CurrentBeta, x);
}

// Uses the symmetry Iₓ(a, b) = 1 − I₁₋ₓ(b, a): the complemented problem swaps the shapes and aims
// at 1 - Probability. It starts from the original fields, so repeated switching does not
// accumulate changes. The estimate and the bracket are left alone; a caller that switches in the
// middle of a search must convert them itself.
void ThxBetaInvSolver::EnterProblem(bool AComplemented)
{
  ResultFlag = AComplemented;
  CurrentAlpha = AComplemented ? Beta : Alpha;
  CurrentBeta = AComplemented ? Alpha : Beta;
  BeginY = AComplemented ? 1.0L - Probability : Probability;
}

// Runs a state machine: DoMain picks a start value, halving narrows the bracket roughly, Newton
// refines it, and if Newton gives up, a second halving with a much tighter threshold finishes the
// work. ResultFlag is not reset here because DoMain sets it through EnterProblem on both of its
// paths.
long double ThxBetaInvSolver::Solve(long double AProbability, long double AAlpha, long double ABeta)
{
  Alpha = AAlpha;
  Beta = ABeta;
  Probability = AProbability;
  BeginX = 0.0L;
  EndY = 0.0L;
  EndX = 1.0L;
  CurrentY = 1.0L;
  NewtonFlag = false;
  State = bissMain;
  // Each phase ends after a fixed number of steps; the cap on the machine's transitions only
  // guards against the halving phase flipping between the problem and its complement forever.
  for (int transitions = 0; State != bissReady && transitions < 100000; ++transitions) {
    switch (State) {
    case bissMain:
      DoMain();
      break;
    case bissIntervalHalvingInit:
      DichotomyRegularity = 0;
      Dichotomy = 0.5L;
      IterationCount = 0;
      State = bissIntervalHalvingCycle;
      break;
    case bissIntervalHalvingCycle:
      DoIntervalHalvingCycle();
      break;
    // Reached when halving has used up its 100 steps. An estimate stuck at an end of the interval
    // is final; otherwise Newton gets its turn.
    case bissIntervalHalvingCycleBreak:
      if (BeginX >= 1.0L) {
        PreResult = 1.0L - Epsilon;
        State = bissReady;
      } else if (PreResult <= Epsilon) {
        PreResult = 0.0L;
        State = bissReady;
      } else
        State = bissNewtonIterationsInit;
      break;
    case bissNewtonIterationsInit:
      // Newton runs once per Solve. When the tighter halving that follows it comes back here, the
      // flag is set and the halving result is accepted.
      if (NewtonFlag) {
        State = bissReady;
        break;
      }
      NewtonFlag = true;
      // From here on GammaLn holds ln(1 / B(a, b)), the constant of the log density; DoMain used
      // the same field for an intermediate of its start value.
      GammaLn = hxSpreadSheetLnInvBeta(CurrentAlpha, CurrentBeta);
      IterationCount = 0;
      State = bissNewtonIterationsCycle;
      break;
    case bissNewtonIterationsCycle:
      DoNewtonIterationsCycle();
      break;
    case bissNewtonIterationsCycleBreak:
      DichotomyThreshhold = 2.842170943040401E-14L; // 2^-45
      State = bissIntervalHalvingInit;
      break;
    case bissReady:
      break;
    }
  }
  // Undoes the complement. The result is held just below 1 when the complemented root is
  // practically 0.
  if (ResultFlag)
    return PreResult <= Epsilon ? 1.0L - Epsilon : 1.0L - PreResult;
  return PreResult;
}

// Chooses the first estimate, its function value and the next state. When both shapes exceed 1 the
// estimate comes from the normal quantile, otherwise it is the mean a / (a + b), and halving
// follows because the mean may lie far from the root.
void ThxBetaInvSolver::DoMain()
{
  if (Alpha > 1.0L && Beta > 1.0L) {
    DichotomyThreshhold = 1E-4L;
    long double yp = hxSpreadSheetNormalInverse(Probability);
    // Both branches leave yp non-negative: above one half the quantile is already positive and the
    // complement is solved, below it the sign is turned instead.
    if (Probability > 0.5L)
      EnterProblem(true);
    else {
      EnterProblem(false);
      yp = -yp;
    }
    GammaLn = (yp * yp - 3.0L) / 6.0L;
    const long double a = CurrentAlpha, b = CurrentBeta;
    const long double x = 2.0L / (1.0L / (2.0L * a - 1.0L) + 1.0L / (2.0L * b - 1.0L));
    const long double d = 2.0L * yp * std::sqrt(x + GammaLn) / x -
                          (1.0L / (2.0L * b - 1.0L) - 1.0L / (2.0L * a - 1.0L)) *
                              (GammaLn + 5.0L / 6.0L - 2.0L / (3.0L * x));
    if (d < MinLog) {
      PreResult = 0.0L;
      State = bissReady;
      return;
    }
    // For a = b = 3 and Probability = 0.5, yp is 0 and both parts of d vanish, so the estimate is
    // 3 / (3 + 3·1) = 0.5, the exact median.
    PreResult = a / (a + b * std::exp(d));
    BetaDist = Incbet(PreResult);
    // A value within 20 percent of the target is close enough for Newton to start at once;
    // otherwise halving narrows the bracket first.
    State = std::fabs((BetaDist - BeginY) / BeginY) < 0.2L ? bissNewtonIterationsInit : bissIntervalHalvingInit;
  } else {
    DichotomyThreshhold = 1E-6L;
    EnterProblem(false);
    PreResult = CurrentAlpha / (CurrentAlpha + CurrentBeta);
    BetaDist = Incbet(PreResult);
    State = bissIntervalHalvingInit;
  }
}

// Performs one halving step, or a state change when the step limit, a threshold or an end of the
// interval is reached. The references x and y write straight into PreResult and BetaDist, so each
// early return leaves the current estimate in place.
void ThxBetaInvSolver::DoIntervalHalvingCycle()
{
  if (IterationCount >= 100) {
    State = bissIntervalHalvingCycleBreak;
    return;
  }
  long double& x = PreResult;
  long double& y = BetaDist;
  // The first pass places no new point; it classifies the estimate and value that the preceding
  // phase left behind.
  if (IterationCount != 0) {
    x = BeginX + Dichotomy * (EndX - BeginX);
    if (SameValue(x, 1.0L))
      x = 1.0L - Epsilon;
    // A point that has collapsed onto 0 is retried at the middle of the bracket. If the middle is
    // also 0 within the tolerance, the root cannot be told from 0.
    if (SameValue(x, 0.0L)) {
      Dichotomy = 0.5L;
      x = BeginX + Dichotomy * (EndX - BeginX);
      if (SameValue(x, 0.0L)) {
        x = 0.0L;
        State = bissReady;
        return;
      }
    }
    y = Incbet(x);
    // Either a narrow bracket or a value close to the target is enough, both measured relatively
    // so that small roots and small probabilities get the same care.
    if (std::fabs((EndX - BeginX) / (EndX + BeginX)) < DichotomyThreshhold ||
        std::fabs((y - BeginY) / BeginY) < DichotomyThreshhold) {
      State = bissNewtonIterationsInit;
      return;
    }
  }
  // The incomplete beta rises with x, so a value below the target means the root lies to the right
  // and the lower end moves up.
  if (y < BeginY) {
    BeginX = x;
    EndY = y;
    // DichotomyRegularity counts moves on the same side, positive for the lower end and negative
    // for the upper. A change of side returns to the midpoint, while a long run pushes the next
    // point ever closer to the far end: 0.5 becomes 0.75, and beyond three moves 0.75 becomes 1 -
    // 0.25² = 0.9375.
    if (DichotomyRegularity < 0) {
      DichotomyRegularity = 0;
      Dichotomy = 0.5L;
    } else if (DichotomyRegularity > 3)
      Dichotomy = 1.0L - (1.0L - Dichotomy) * (1.0L - Dichotomy);
    else if (DichotomyRegularity > 1)
      Dichotomy = 0.5L * Dichotomy + 0.5L;
    else
      Dichotomy = (BeginY - y) / (CurrentY - y);
    ++DichotomyRegularity;
    // A root in the upper quarter is sought from the other side, where its distance from 1 is a
    // small number that keeps its digits. The point is mirrored, its value recomputed for the
    // swapped shapes, and the bracket reopened to 0..1 because the old ends belong to the other
    // problem.
    if (BeginX > 0.75L) {
      EnterProblem(!ResultFlag);
      x = 1.0L - x;
      y = Incbet(x);
      BeginX = 0.0L;
      EndY = 0.0L;
      EndX = 1.0L;
      CurrentY = 1.0L;
      State = bissIntervalHalvingInit;
      return;
    }
  } else {
    EndX = x;
    // In the complemented problem a root this near 0 stands for an answer next to 1; Solve then
    // returns 1 - Epsilon.
    if (ResultFlag && EndX < Epsilon) {
      x = 0.0L;
      State = bissReady;
      return;
    }
    CurrentY = y;
    if (DichotomyRegularity > 0) {
      DichotomyRegularity = 0;
      Dichotomy = 0.5L;
    } else if (DichotomyRegularity < -3)
      Dichotomy = Dichotomy * Dichotomy;
    else if (DichotomyRegularity < -1)
      Dichotomy = 0.5L * Dichotomy;
    else
      Dichotomy = (y - BeginY) / (y - EndY);
    --DichotomyRegularity;
  }
  ++IterationCount;
}

// Takes one guarded Newton step. The state stays unchanged while steps continue, becomes bissReady
// on convergence, and otherwise goes to the break state, which starts the tighter halving.
void ThxBetaInvSolver::DoNewtonIterationsCycle()
{
  if (IterationCount > 7) {
    State = bissNewtonIterationsCycleBreak;
    return;
  }
  long double& x = PreResult;
  long double& y = BetaDist;
  if (IterationCount != 0)
    y = Incbet(x);
  // A value outside the values at the bracket ends cannot be right for a rising function, so the
  // estimate falls back to the nearer end. Any other value tightens the bracket on its side of the
  // target.
  if (y < EndY) {
    x = BeginX;
    y = EndY;
  } else if (y > CurrentY) {
    x = EndX;
    y = CurrentY;
  } else if (y < BeginY) {
    BeginX = x;
    EndY = y;
  } else {
    EndX = x;
    CurrentY = y;
  }
  // The log density below needs x strictly between 0 and 1.
  if (SameValue(x, 1.0L) || SameValue(x, 0.0L)) {
    State = bissNewtonIterationsCycleBreak;
    return;
  }
  // The logarithm of the beta density, which is the derivative of the incomplete beta. Working in
  // logarithms lets the extremes be caught before exp underflows or overflows.
  long double d = (CurrentAlpha - 1.0L) * std::log(x) + (CurrentBeta - 1.0L) * std::log(1.0L - x) + GammaLn;
  // With so small a density the step would be a division by almost nothing, so the present
  // estimate is kept as the answer.
  if (d < MinLog) {
    State = bissReady;
    return;
  }
  if (d > MaxLog) {
    State = bissNewtonIterationsCycleBreak;
    return;
  }
  d = (y - BeginY) / std::exp(d);
  long double xt = x - d;
  // A step past the lower end is replaced by a point inside the bracket. With BeginX = 0.2, x =
  // 0.4 and EndX = 0.6, f is 0.5 and the new point is 0.2 + 0.5·0.5·0.2 = 0.25. The upper end
  // below is treated in mirror image, giving 0.55.
  if (xt <= BeginX) {
    const long double f = (x - BeginX) / (EndX - BeginX);
    xt = BeginX + 0.5L * f * (x - BeginX);
    if (xt <= Epsilon) {
      State = bissNewtonIterationsCycleBreak;
      return;
    }
  }
  if (xt >= EndX) {
    const long double f = (EndX - x) / (EndX - BeginX);
    xt = EndX - 0.5L * f * (EndX - x);
    if (xt >= 1.0L) {
      State = bissNewtonIterationsCycleBreak;
      return;
    }
  }
  x = xt;
  // Convergence is judged by the full Newton step d, even when the point actually taken was pulled
  // back into the bracket.
  if (std::fabs(d / x) < 1.4210854715202004E-14L) { // 2^-46
    State = bissReady;
    return;
  }
  ++IterationCount;
}

long double hxSpreadSheetBetaInv(long double p, long double alpha, long double beta, long double A, long double B)
{
  ThxBetaInvSolver solver;
  return A + (B - A) * solver.Solve(p, alpha, beta);
}

// ---------------------------------------------------------------------------------------------
// Inverse gamma

long double ThxGammaInvSolver::Solve(long double AProbability, long double AAlpha)
{
  Alpha = AAlpha;
  Probability = AProbability;
  Threshhold = 5E-15L;
  BeginX = 0.0L;
  EndX = Big;
  EndY = 1.0L;
  BeginY = 0.0L;
  const long double d = 1.0L / (9.0L * Alpha);
  NormSInv = hxSpreadSheetNormalInverse(Probability);
  // The quantile is subtracted because Probability is an upper tail. For Alpha = 1 and Probability
  // = 0.5 it is 0, so c = 1 - 1/9 = 8/9 and the start value is 512/729, about 0.702, against the
  // exact ln 2, about 0.693.
  const long double c = 1.0L - d - NormSInv * std::sqrt(d);
  PreResult = Alpha * c * c * c;
  IterationCount = 0;
  State = gissNewtonIterationsFirstStage;
  DoFirstStage();
  if (State == gissBigNumberCheckStage) {
    DoBigNumberCheck();
    DoSecondStage();
  }
  return PreResult;
}

// Newton steps that also tighten the bracket, so that their work is not lost when they fail.
// Leaving the bracket, an implausible value or a vanishing density ends the stage with a growth
// step of 1/16 for the search that follows.
void ThxGammaInvSolver::DoFirstStage()
{
  long double& x = PreResult;
  const long double lnGammaA = hxSpreadSheetLnGamma(Alpha);
  long double d = 0.0L;
  for (IterationCount = 0; IterationCount < 10; ++IterationCount) {
    if (x > EndX || x < BeginX) {
      Dichotomy = 0.0625L;
      State = gissBigNumberCheckStage;
      return;
    }
    IncompleteGamma = hxSpreadSheetIncompleteGammaQ(Alpha, x);
    const long double y = IncompleteGamma;
    const long double lg = (Alpha - 1.0L) * std::log(x) - x - lnGammaA;
    if (y < BeginY || y > EndY || lg < -709.78271289338399L) {
      Dichotomy = 0.0625L;
      State = gissBigNumberCheckStage;
      return;
    }
    if (y < Probability) {
      EndX = x;
      BeginY = y;
    } else {
      BeginX = x;
      EndY = y;
    }
    // The derivative of Q is minus the gamma density, hence the sign. When Q is still above the
    // target, d is negative and subtracting it moves x to the right.
    d = (y - Probability) / -std::exp(lg);
    if (std::fabs(d / x) < 1E-15L) {
      State = gissReady;
      return;
    }
    x -= d;
  }
  Dichotomy = d;
  State = gissBigNumberCheckStage;
}

// Makes sure halving has a usable upper end. If no Newton step fell beyond the root, EndX is still
// Big, and x is increased until Q drops below the target.
void ThxGammaInvSolver::DoBigNumberCheck()
{
  long double& x = PreResult;
  if (SameValue(EndX, Big, 1E-15L)) {
    if (x <= 1E-15L)
      x = 1.0L;
    // The Newton steps that never overshot the target leave a negative step behind, and a step
    // that is not positive would never grow x: search upwards with the usual 1/16 then.
    long double d = Dichotomy > 0.0L ? Dichotomy : 0.0625L;
    for (int round = 0; round < 2000 && std::isfinite(x); ++round) {
      // The growth itself doubles each round, so a start of 1/16 multiplies x by 1.0625, 1.125,
      // 1.25, 1.5, 2, 3 and so on, reaching distant roots in few rounds.
      x *= 1.0L + d;
      IncompleteGamma = hxSpreadSheetIncompleteGammaQ(Alpha, x);
      if (IncompleteGamma < Probability) {
        EndX = x;
        BeginY = IncompleteGamma;
        break;
      }
      d += d;
    }
  }
  State = gissNewtonIterationsSecondStage;
}

// Halves the bracket until its relative width or the relative error of Q is below Threshhold, or x
// is practically 0. As in the beta solver, a run of moves on one side shifts the next point
// towards the opposite end, and a change of side returns to the middle.
void ThxGammaInvSolver::DoSecondStage()
{
  long double& x = PreResult;
  Dichotomy = 0.5L;
  DichotomyRegularity = 0;
  for (IterationCount = 0; IterationCount < 400; ++IterationCount) {
    x = BeginX + Dichotomy * (EndX - BeginX);
    IncompleteGamma = hxSpreadSheetIncompleteGammaQ(Alpha, x);
    const long double y = IncompleteGamma;
    if (std::fabs((EndX - BeginX) / (BeginX + EndX)) < Threshhold ||
        std::fabs((y - Probability) / Probability) < Threshhold || x <= 1E-15L)
      break;
    // Q is decreasing, so a value at or above the target means x is too small and the lower end
    // moves up, the reverse of the beta solver.
    if (y >= Probability) {
      BeginX = x;
      EndY = y;
      if (DichotomyRegularity < 0) {
        DichotomyRegularity = 0;
        Dichotomy = 0.5L;
      } else if (DichotomyRegularity > 1)
        Dichotomy = 0.5L * Dichotomy + 0.5L;
      else
        Dichotomy = (Probability - BeginY) / (y - BeginY);
      ++DichotomyRegularity;
    } else {
      EndX = x;
      BeginY = y;
      if (DichotomyRegularity > 0) {
        DichotomyRegularity = 0;
        Dichotomy = 0.5L;
      } else if (DichotomyRegularity < -1)
        Dichotomy = 0.5L * Dichotomy;
      else
        Dichotomy = (Probability - y) / (EndY - y);
      --DichotomyRegularity;
    }
  }
  State = gissReady;
}

long double hxSpreadSheetGammaInv(long double beta, long double alpha, long double p)
{
  // The solver would be asked for an upper tail of 1, whose normal quantile is infinite, so the
  // known root 0 is returned instead.
  if (p == 0.0L)
    return 0.0L;
  ThxGammaInvSolver solver;
  return beta * solver.Solve(1.0L - p, alpha);
}

// ---------------------------------------------------------------------------------------------
// Distributions

ThxStatValue hxStatBetaDist(long double x, long double alpha, long double beta, bool cumulative, long double A, long double B)
{
  // A > B needs no test of its own, because then each x is either below A or above B.
  if (!(alpha > 0.0L) || !(beta > 0.0L) || x < A || x > B || A == B)
    return NumError();
  if (cumulative) {
    if (x == A)
      return ThxStatValue::Ok(0.0L);
    if (x == B)
      return ThxStatValue::Ok(1.0L);
    return ThxStatValue::Ok(hxSpreadSheetIncompleteBeta(alpha, beta, (x - A) / (B - A)));
  }
  // The end points are answered before the formula, which would take the logarithm of 0 there.
  if (x == A || x == B)
    return ThxStatValue::Ok(0.0L);
  // The density on A..B in logarithms, which keeps large shapes from overflowing. For alpha = beta
  // = 2 on 0..1 and x = 0.5 it gives 6·0.5·0.5 = 1.5.
  return ThxStatValue::Ok(std::exp(hxSpreadSheetLnInvBeta(alpha, beta) + (alpha - 1.0L) * std::log(x - A) +
                                   (beta - 1.0L) * std::log(B - x) - (alpha + beta - 1.0L) * std::log(B - A)));
}

ThxStatValue hxStatBetaInv(long double probability, long double alpha, long double beta, long double A, long double B)
{
  // The conditions are negated comparisons, so a NaN argument fails them as well.
  if (!(alpha > 0.0L) || !(beta > 0.0L) || !(probability > 0.0L && probability < 1.0L) || !(A < B))
    return NumError();
  return ThxStatValue::Ok(hxSpreadSheetBetaInv(probability, alpha, beta, A, B));
}

ThxStatValue hxStatBinomDist(long double numberS, long double trials, long double probabilityS, bool cumulative)
{
  // The raw arguments are compared before truncation; since truncation keeps order, k cannot
  // exceed n afterwards.
  if (!(numberS >= 0.0L && numberS <= trials) || !(probabilityS >= 0.0L && probabilityS <= 1.0L))
    return NumError();
  const long double k = std::truncl(numberS), n = std::truncl(trials);
  if (cumulative)
    return ThxStatValue::Ok(BinomialSum(n, 0.0L, k, probabilityS));
  return ThxStatValue::Ok(BinomialTerm(n, k, probabilityS));
}

ThxStatValue hxStatBinomDistRange(long double trials, long double probabilityS, long double numberS, long double numberS2)
{
  if (!(trials >= 0.0L) || !(probabilityS >= 0.0L && probabilityS <= 1.0L) || !(numberS >= 0.0L) || !(numberS2 >= 0.0L))
    return NumError();
  // Here the bounds are compared after truncation, so 5.5 trials with an upper count of 5.9 are
  // accepted as 5 and 5.
  const long double n = std::truncl(trials), s = std::truncl(numberS), s2 = std::truncl(numberS2);
  if (s > n || s2 < s || s2 > n)
    return NumError();
  // Rounding can lift a sum over nearly all counts slightly above 1, which is no probability.
  return ThxStatValue::Ok(std::min(BinomialSum(n, s, s2, probabilityS), 1.0L));
}

namespace {
bool DegreesOfFreedomValid(long double degFreedom)
{
  // The test sees the untruncated value, so 0.9 is rejected rather than becoming 0. NaN is
  // rejected too.
  return degFreedom >= 1.0L && degFreedom <= MaxDegreesOfFreedom;
}
} // namespace

ThxStatValue hxStatChisqDist(long double x, long double degFreedom, bool cumulative)
{
  // With one degree of freedom the density is unbounded at 0, so that case is an error while the
  // cumulative value there is still defined.
  if (!(x >= 0.0L) || !DegreesOfFreedomValid(degFreedom) || (!cumulative && x == 0.0L && degFreedom < 2.0L))
    return NumError();
  const long double k = std::truncl(degFreedom);
  // Chi-square with k degrees of freedom is the gamma distribution with shape k/2 and scale 2,
  // which is also why the inverses pass 2 and k/2 to hxSpreadSheetGammaInv.
  if (cumulative)
    return ThxStatValue::Ok(hxSpreadSheetIncompleteGammaP(k / 2.0L, x / 2.0L));
  // At 0 the density is ½ for two degrees of freedom (the exponential density) and 0 above.
  if (x == 0.0L)
    return ThxStatValue::Ok(k == 2.0L ? 0.5L : 0.0L);
  return ThxStatValue::Ok(
      0.5L * std::exp(-hxSpreadSheetLnGamma(k / 2.0L) + (k / 2.0L - 1.0L) * std::log(x / 2.0L) - x / 2.0L));
}

ThxStatValue hxStatChisqDistRt(long double x, long double degFreedom)
{
  if (!(x >= 0.0L) || !DegreesOfFreedomValid(degFreedom))
    return NumError();
  return ThxStatValue::Ok(1.0L - hxSpreadSheetIncompleteGammaP(std::truncl(degFreedom) / 2.0L, x / 2.0L));
}

ThxStatValue hxStatChisqInv(long double probability, long double degFreedom)
{
  if (!(probability >= 0.0L && probability < 1.0L) || !DegreesOfFreedomValid(degFreedom))
    return NumError();
  return ThxStatValue::Ok(hxSpreadSheetGammaInv(2.0L, std::truncl(degFreedom) / 2.0L, probability));
}

ThxStatValue hxStatChisqInvRt(long double probability, long double degFreedom)
{
  // A right tail of 1 is allowed and gives 0; a tail of 0 would need an infinite x.
  if (!(probability > 0.0L && probability <= 1.0L) || !(degFreedom >= 1.0L))
    return NumError();
  return ThxStatValue::Ok(hxSpreadSheetGammaInv(2.0L, std::truncl(degFreedom) / 2.0L, 1.0L - probability));
}

ThxStatValue hxStatExponDist(long double x, long double lambda, bool cumulative)
{
  if (!(x >= 0.0L) || !(lambda > 0.0L))
    return NumError();
  const long double e = std::exp(-lambda * x);
  return ThxStatValue::Ok(cumulative ? 1.0L - e : lambda * e);
}

ThxStatValue hxStatGamma(long double x)
{
  // The gamma function has poles at 0 and the negative integers, which are exactly the whole
  // numbers below 1.
  if ((x < 1.0L && x == std::truncl(x)) || !(x >= -1726000.0L && x <= 1716000.0L))
    return NumError();
  return ThxStatValue::Ok(hxSpreadSheetGamma(x));
}

ThxStatValue hxStatGammaDist(long double x, long double alpha, long double beta, bool cumulative)
{
  // The density at 0 is refused for alpha up to 1. For larger alpha it is 0, like the cumulative
  // value, so one return below serves both.
  if (!(x >= 0.0L) || !(alpha > 0.0L) || !(beta > 0.0L) || (!cumulative && x == 0.0L && alpha <= 1.0L))
    return NumError();
  if (x == 0.0L)
    return ThxStatValue::Ok(0.0L);
  if (cumulative)
    return ThxStatValue::Ok(hxSpreadSheetIncompleteGammaP(alpha, x / beta));
  return ThxStatValue::Ok(std::exp(-hxSpreadSheetLnGamma(alpha) - alpha * std::log(beta) +
                                   (alpha - 1.0L) * std::log(x) - x / beta));
}

ThxStatValue hxStatGammaInv(long double probability, long double alpha, long double beta)
{
  if (!(alpha > 0.0L) || !(beta > 0.0L) || !(probability >= 0.0L && probability < 1.0L))
    return NumError();
  return ThxStatValue::Ok(hxSpreadSheetGammaInv(beta, alpha, probability));
}

ThxStatValue hxStatGammaLn(long double x)
{
  if (!(x > 0.0L))
    return NumError();
  return ThxStatValue::Ok(hxSpreadSheetLnGamma(x));
}

ThxStatValue hxStatGauss(long double z)
{
  // Past nine deviations the remaining tail is about 1E-19, too small to show in a double near
  // 0.5.
  if (z >= 9.0L)
    return ThxStatValue::Ok(0.5L);
  if (z <= -9.0L)
    return ThxStatValue::Ok(-0.5L);
  return ThxStatValue::Ok(hxSpreadSheetNormalDistribution(z) - 0.5L);
}

ThxStatValue hxStatHypgeomDist(long double sampleS, long double numberSample, long double populationS, long double numberPop, bool cumulative)
{
  if (!(sampleS >= 0.0L) || !(numberSample >= 0.0L) || !(populationS >= 0.0L) || !(numberPop > 0.0L))
    return NumError();
  const long double k = std::truncl(sampleS), n = std::truncl(numberSample), K = std::truncl(populationS),
                    N = std::truncl(numberPop);
  if (K > N || n > N)
    return NumError();
  // The coefficients of a large population leave extended precision: the terms then come from
  // their logarithms (HUGE_VALL).
  const long double all = hxSpreadSheetLnCombination(N, n) < MaxLnProduct ? hxSpreadSheetCombination(N, n) : HUGE_VALL;
  // The counts of successes a sample can hold.
  const long double lowest = std::max(0.0L, n - (N - K)), highest = std::min(n, K);
  if (!cumulative) {
    // An empty sample, or a population without successes, has no success with certainty: the
    // coefficients give 1 for k = 0 there, and k > 0 lies above min(n, K).
    if (k > std::min(n, K) || k < std::max(0.0L, n + K - N))
      return ThxStatValue::Ok(0.0L);
    return ThxStatValue::Ok(HypergeometricTerm(k, n, K, N, all));
  }
  // A sample cannot hold more successes than the population has, so the whole distribution lies at
  // or below k.
  if (k >= K)
    return ThxStatValue::Ok(1.0L);
  // The terms outside the possible counts are 0; a sum that has become infinite or undefined
  // stays so.
  const long double last = std::min(k, highest);
  if (std::isinf(all) && last - lowest > MaxLogTerms)
    return NumError();
  const long double sum = SumOverCounts(lowest, last, [&](long double i) -> std::optional<long double> {
    return HypergeometricTerm(i, n, K, N, all);
  });
  return ThxStatValue::Ok(std::min(sum, 1.0L));
}

ThxStatValue hxStatNormDist(long double x, long double mean, long double standardDev, bool cumulative)
{
  if (!(standardDev > 0.0L))
    return NumError();
  const long double z = (x - mean) / standardDev;
  // The density is divided by the deviation because z is a rescaled x: for x = 12, mean 10 and
  // deviation 2, z is 1 and the result is about 0.2420 / 2 = 0.1210.
  return ThxStatValue::Ok(cumulative ? hxSpreadSheetNormalDistribution(z) : hxSpreadSheetNormalDensity(z) / standardDev);
}

ThxStatValue hxStatNormInv(long double probability, long double mean, long double standardDev)
{
  if (!(probability > 0.0L && probability < 1.0L) || !(standardDev > 0.0L))
    return NumError();
  return ThxStatValue::Ok(mean + standardDev * hxSpreadSheetNormalInverse(probability));
}

ThxStatValue hxStatNormSDist(long double z, bool cumulative)
{
  return ThxStatValue::Ok(cumulative ? hxSpreadSheetNormalDistribution(z) : hxSpreadSheetNormalDensity(z));
}

ThxStatValue hxStatNormSInv(long double probability)
{
  if (!(probability > 0.0L && probability < 1.0L))
    return NumError();
  return ThxStatValue::Ok(hxSpreadSheetNormalInverse(probability));
}

ThxStatValue hxStatPermut(long double number, long double numberChosen)
{
  if (!(number > 0.0L) || !(numberChosen >= 0.0L) || !(number >= numberChosen))
    return NumError();
  const long double n = std::truncl(number), k = std::truncl(numberChosen);
  if (k == 0.0L)
    return ThxStatValue::Ok(1.0L);
  long double result = 1.0L;
  // Multiplies the k largest factors, so 5 and 2 give 4·5 = 20. Stopping at infinity bounds the
  // loop for huge arguments, and Ok then reports ecNUM.
  for (long double i = n - k + 1.0L; i <= n; i += 1.0L) {
    result = std::truncl(result * i);
    if (std::isinf(result) || result == 0.0L)
      break;
  }
  return ThxStatValue::Ok(result);
}

ThxStatValue hxStatPoissonDist(long double x, long double mean, bool cumulative)
{
  if (!(x >= 0.0L) || !(mean >= 0.0L))
    return NumError();
  const long double k = std::truncl(x);
  // With mean 0 this is 1 and pow(0, 0) is 1, so all probability falls on the count 0.
  const long double e = std::exp(-mean);
  if (!cumulative)
    return ThxStatValue::Ok(e * std::pow(mean, k) / hxSpreadSheetFactorial(k));
  // The factorials overflow extended precision past 1754!; every later term is then 0 (or
  // undefined when the power overflows too), so the sum ends there.
  return ThxStatValue::Ok(SumOverCounts(0.0L, k, [&](long double i) -> std::optional<long double> {
    const long double factorial = hxSpreadSheetFactorial(i);
    if (std::isinf(factorial))
      return std::nullopt;
    return e * std::pow(mean, i) / factorial;
  }));
}

ThxStatValue hxStatTDist(long double x, long double degFreedom, bool cumulative)
{
  if (!(degFreedom <= MaxDegreesOfFreedom))
    return NumError();
  // The same bad argument has two error codes: ecNUM for the cumulative form and ecDivByZero for
  // the density.
  if (degFreedom < 1.0L)
    return ThxStatValue::Fail(cumulative ? ecNUM : ecDivByZero);
  const long double k = std::truncl(degFreedom);
  return ThxStatValue::Ok(cumulative ? hxSpreadSheetStudentDistribution(k, x) : hxSpreadSheetStudentDensity(k, x));
}

ThxStatValue hxStatTDist2T(long double x, long double degFreedom)
{
  if (!(x >= 0.0L) || !DegreesOfFreedomValid(degFreedom))
    return NumError();
  // By symmetry both tails are twice the right one; at x = 0 that is 2·(1 - 0.5) = 1. A negative x
  // would give more than 1 and is refused above.
  return ThxStatValue::Ok(2.0L * (1.0L - hxSpreadSheetStudentDistribution(std::truncl(degFreedom), x)));
}

ThxStatValue hxStatTDistRt(long double x, long double degFreedom)
{
  if (!DegreesOfFreedomValid(degFreedom))
    return NumError();
  return ThxStatValue::Ok(1.0L - hxSpreadSheetStudentDistribution(std::truncl(degFreedom), x));
}

ThxStatValue hxStatTDistTails(long double x, long double degFreedom, long double tails)
{
  const long double t = std::truncl(tails);
  // Tails are truncated before the test, so 1.9 counts as one tail; t then serves directly as the
  // factor.
  if (!(x >= 0.0L) || !DegreesOfFreedomValid(degFreedom) || (t != 1.0L && t != 2.0L))
    return NumError();
  return ThxStatValue::Ok(t * (1.0L - hxSpreadSheetStudentDistribution(std::truncl(degFreedom), x)));
}

ThxStatValue hxStatTInv(long double probability, long double degFreedom)
{
  // Must precede the general check, which would answer ecNUM for probability 0. The degrees are
  // compared untruncated, so 1.5 does not take this path.
  if (probability == 0.0L && degFreedom == 1.0L)
    return ThxStatValue::Fail(ecDivByZero);
  if (!(probability > 0.0L && probability < 1.0L) || !DegreesOfFreedomValid(degFreedom))
    return NumError();
  return ThxStatValue::Ok(hxSpreadSheetStudentInverse(std::truncl(degFreedom), probability));
}

namespace {
// The two-tailed probability lies in (0, 1]; beyond 1 it would stand for no tail at all.
bool TwoTailedValid(long double probability, long double degFreedom)
{
  return probability > 0.0L && probability <= 1.0L && DegreesOfFreedomValid(degFreedom);
}
} // namespace

ThxStatValue hxStatTInv2T(long double probability, long double degFreedom)
{
  if (probability == 0.0L && degFreedom == 1.0L)
    return ThxStatValue::Fail(ecDivByZero);
  if (!TwoTailedValid(probability, degFreedom))
    return NumError();
  // The lower quantile is negative or zero, and its negation is the positive bound: 0.05 looks up
  // 0.025 in the lower tail.
  return ThxStatValue::Ok(-hxSpreadSheetStudentInverse(std::truncl(degFreedom), probability / 2.0L));
}

ThxStatValue hxStatTInvLegacy(long double probability, long double degFreedom)
{
  if (probability == 0.0L && degFreedom == 1.0L)
    return ThxStatValue::Fail(ecDivByZero);
  if (!TwoTailedValid(probability, degFreedom))
    return NumError();
  // Takes the upper quantile directly, so 0.05 looks up 0.975. By symmetry this equals the negated
  // lower quantile of hxStatTInv2T, apart from rounding.
  return ThxStatValue::Ok(hxSpreadSheetStudentInverse(std::truncl(degFreedom), 1.0L - probability / 2.0L));
}

ThxStatValue hxStatWeibullDist(long double x, long double alpha, long double beta, bool cumulative)
{
  if (!(x >= 0.0L) || !(alpha > 0.0L) || !(beta > 0.0L))
    return NumError();
  // With shape 1 the distribution is exponential with rate 1 / beta.
  if (alpha == 1.0L)
    return hxStatExponDist(x, 1.0L / beta, cumulative);
  const long double e = std::exp(-std::pow(x / beta, alpha));
  if (cumulative)
    return ThxStatValue::Ok(1.0L - e);
  // For alpha below 1 and x = 0 the power is infinite, which Ok turns into ecNUM. For alpha = 2
  // and beta = x = 1 the density is 2·e⁻¹, about 0.7358.
  return ThxStatValue::Ok(alpha / std::pow(beta, alpha) * std::pow(x, alpha - 1.0L) * e);
}
