// Probability distributions of the statistical functions with their argument checks, and the two
// iterative solvers that invert the incomplete beta and the upper incomplete gamma function.
//
// Each hxStat... function takes the worksheet function's arguments as extended precision numbers
// (a cumulative flag as a bool), checks them and gives either an error code or the value. A value
// that does not fit a double (an overflow or an invalid operation) is reported as #NUM!.
#pragma once

#include "spreadsheet/foundation/spreadsheet_values.h"

// The outcome of one distribution call: an error code, or ecNone with the value.
struct ThxStatValue {
  ThxSpreadSheetFormulaErrorCode Error = ecNone;
  long double Value = 0.0L;

  static ThxStatValue Ok(long double AValue);
  static ThxStatValue Fail(ThxSpreadSheetFormulaErrorCode AError) { return {AError, 0.0L}; }
  bool IsError() const { return Error != ecNone; }
};

enum ThxBetaInvSolveState {
  bissMain,
  bissIntervalHalvingInit,
  bissIntervalHalvingCycle,
  bissIntervalHalvingCycleBreak,
  bissNewtonIterationsInit,
  bissNewtonIterationsCycle,
  bissNewtonIterationsCycleBreak,
  bissReady
};

// Solves Iₓ(Alpha, Beta) = Probability for x in (0, 1): a start value from the normal
// approximation (both shapes above 1) or the mean, interval halving with adaptive steps, and one
// phase of at most 8 Newton steps. Callers ensure 0 < AProbability < 1 and positive shapes.
class ThxBetaInvSolver {
public:
  long double Solve(long double AProbability, long double AAlpha, long double ABeta);

  long double Alpha = 0.0L, Beta = 0.0L, Probability = 0.0L;
  long double CurrentAlpha = 0.0L, CurrentBeta = 0.0L;
  long double BeginY = 0.0L;   // the target probability in use
  long double PreResult = 0.0L; // the estimate
  long double BetaDist = 0.0L;  // the incomplete beta at the estimate
  long double BeginX = 0.0L, EndY = 0.0L;   // lower end of the bracket and the value there
  long double EndX = 1.0L, CurrentY = 1.0L; // upper end and its value
  long double CurrentX = 0.0L;
  long double Dichotomy = 0.5L;
  long double DichotomyThreshhold = 1E-6L;
  int DichotomyRegularity = 0;
  long double GammaLn = 0.0L;
  bool NewtonFlag = false;
  bool ResultFlag = false; // the complemented problem is being solved
  int IterationCount = 0;
  ThxBetaInvSolveState State = bissMain;

private:
  long double Incbet(long double x) const;
  void DoMain();
  void DoIntervalHalvingCycle();
  void DoNewtonIterationsCycle();
  void EnterProblem(bool AComplemented);
};

enum ThxGammaInvSolveState { gissNewtonIterationsFirstStage, gissBigNumberCheckStage, gissNewtonIterationsSecondStage, gissReady };

// Solves Q(Alpha, x) = Probability for x ≥ 0: up to 10 Newton steps from the Wilson–Hilferty
// start value, then interval halving of at most 400 steps.
class ThxGammaInvSolver {
public:
  long double Solve(long double AProbability, long double AAlpha);

  long double Alpha = 0.0L, Probability = 0.0L;
  long double BeginX = 0.0L;                  // lower end of the bracket
  long double EndX = 4503599627370496.0L;     // upper end
  long double BeginY = 0.0L;                  // the value at EndX
  long double EndY = 1.0L;                    // the value at BeginX
  long double Dichotomy = 0.0L;
  int DichotomyRegularity = 0;
  long double IncompleteGamma = 0.0L;
  int IterationCount = 0;
  long double PreResult = 0.0L;
  long double NormSInv = 0.0L;
  long double Threshhold = 5E-15L;
  ThxGammaInvSolveState State = gissNewtonIterationsFirstStage;

private:
  void DoFirstStage();
  void DoBigNumberCheck();
  void DoSecondStage();
};

// A + (B − A)·x with Iₓ(alpha, beta) = p.
long double hxSpreadSheetBetaInv(long double p, long double alpha, long double beta, long double A, long double B);
// beta·x with P(alpha, x) = p; 0 when p = 0.
long double hxSpreadSheetGammaInv(long double beta, long double alpha, long double p);

// The distribution functions, named after the worksheet functions they serve.
ThxStatValue hxStatBetaDist(long double x, long double alpha, long double beta, bool cumulative, long double A = 0.0L, long double B = 1.0L);
ThxStatValue hxStatBetaInv(long double probability, long double alpha, long double beta, long double A = 0.0L, long double B = 1.0L);
ThxStatValue hxStatBinomDist(long double numberS, long double trials, long double probabilityS, bool cumulative);
ThxStatValue hxStatBinomDistRange(long double trials, long double probabilityS, long double numberS, long double numberS2);
ThxStatValue hxStatChisqDist(long double x, long double degFreedom, bool cumulative);
ThxStatValue hxStatChisqDistRt(long double x, long double degFreedom);
ThxStatValue hxStatChisqInv(long double probability, long double degFreedom);
ThxStatValue hxStatChisqInvRt(long double probability, long double degFreedom);
ThxStatValue hxStatExponDist(long double x, long double lambda, bool cumulative);
ThxStatValue hxStatGamma(long double x);
ThxStatValue hxStatGammaDist(long double x, long double alpha, long double beta, bool cumulative);
ThxStatValue hxStatGammaInv(long double probability, long double alpha, long double beta);
ThxStatValue hxStatGammaLn(long double x);
ThxStatValue hxStatGauss(long double z);
ThxStatValue hxStatHypgeomDist(long double sampleS, long double numberSample, long double populationS, long double numberPop, bool cumulative);
ThxStatValue hxStatNormDist(long double x, long double mean, long double standardDev, bool cumulative);
ThxStatValue hxStatNormInv(long double probability, long double mean, long double standardDev);
ThxStatValue hxStatNormSDist(long double z, bool cumulative);
ThxStatValue hxStatNormSInv(long double probability);
ThxStatValue hxStatPermut(long double number, long double numberChosen);
ThxStatValue hxStatPoissonDist(long double x, long double mean, bool cumulative);
ThxStatValue hxStatTDist(long double x, long double degFreedom, bool cumulative);
ThxStatValue hxStatTDist2T(long double x, long double degFreedom);
ThxStatValue hxStatTDistRt(long double x, long double degFreedom);
ThxStatValue hxStatTDistTails(long double x, long double degFreedom, long double tails); // TDIST
ThxStatValue hxStatTInv(long double probability, long double degFreedom);
ThxStatValue hxStatTInv2T(long double probability, long double degFreedom);
ThxStatValue hxStatTInvLegacy(long double probability, long double degFreedom); // TINV
ThxStatValue hxStatWeibullDist(long double x, long double alpha, long double beta, bool cumulative);
