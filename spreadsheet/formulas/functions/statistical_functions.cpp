/*
 * Worksheet procedures for statistical functions that take plain numbers, together with the table
 * that describes the whole statistical category. A procedure copies its arguments from the token
 * list into a fixed array, hands them to an hxStat routine in a set order, and writes the outcome,
 * a number or an error code, into AResult; STANDARDIZE does its own arithmetic instead. The
 * procedures share no state, so the array size, the required count and the argument order in each
 * one carry its whole contract. Those must agree with the argument kinds in the function's table
 * row, because the two are written separately. Registration wraps the table in one family object
 * and passes it to the repository.
 */
#include "spreadsheet/formulas/functions/statistical_functions.h"
#include "spreadsheet/formulas/functions/function_categories.h"

#include "spreadsheet/formulas/functions/statistical_aggregates.h"
#include "spreadsheet/formulas/functions/statistical_distributions.h"
#include "spreadsheet/formulas/functions/function_arguments.h"

#include <array>

using namespace hxArguments;

namespace {

// Reads the arguments 0 … N − 1 as numbers, then the optional ones with their defaults.
template <size_t N>
bool ReadAll(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, std::array<long double, N>& AValues,
             size_t ARequired = N, std::array<long double, N> ADefaults = {})
{
  // Arguments are read from left to right and the loop ends at the first failure, so when several
  // arguments are bad it is the leftmost one that decides the outcome.
  for (size_t i = 0; i < N; ++i) {
    // ARequired is a count, not an index. With N = 6 and ARequired = 4, positions 0 to 3 go
    // through ReadNumber and positions 4 and 5 go through ReadOptionalNumber with ADefaults[4] and
    // ADefaults[5]. When ARequired is left at N the optional branch is never reached, and the
    // zero-filled ADefaults has no effect.
    const bool ok = i < ARequired ? ReadNumber(AResult, AParams, int(i), AValues[i])
                                  : ReadOptionalNumber(AResult, AParams, int(i), ADefaults[i], AValues[i]);
    // After a failure the elements from this one on are not filled in, so callers must not use the
    // array. They return without pushing anything, which leaves AResult as the reader left it.
    if (!ok)
      return false;
  }
  // True means that all N elements hold values, which is the condition for every caller to index
  // its array.
  return true;
}

// Single exit for the hxStat results: it turns the value-or-error pair into one action on AResult.
// The distribution routines can therefore report a bad parameter through their return value and
// need not know about the formula result type.
void Push(ThxSpreadSheetFormulaResult& AResult, const ThxStatValue& AValue)
{
  // The error is tested first because Value is only meaningful without one. Exactly one of the two
  // branches runs, so a failed calculation never also pushes a number.
  if (AValue.IsError())
    AResult.SetError(AValue.Error);
  else
    PushNumber(AResult, AValue.Value);
}

} // namespace

// Four required numbers followed by two optional bounds. The flag sits at position 3, between the
// shape parameters and the bounds, so the optional values start at position 4 here and not at 3 as
// in BETADIST. A call with four arguments is calculated over the default interval from 0 to 1.
void hxSpreadSheetFnBETA_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // The array size is what fixes N in ReadAll, so it decides how many arguments are read. The
  // elements have no defined value until ReadAll returns true.
  std::array<long double, 6> a;
  // The defaults are matched by position, so the first four zeros are only padding for required
  // arguments; the real defaults are 0 for the lower bound and 1 for the upper. Keep the list at
  // full length: a shorter one would still compile, fill the rest with zeros and turn the default
  // upper bound into 0.
  if (ReadAll(AResult, AParams, a, 4, {0, 0, 0, 0, 0, 1}))
    Push(AResult, hxStatBetaDist(a[0], a[1], a[2], a[3] != 0, a[4], a[5]));
}

// The form without a flag argument. It calls the same routine as BETA_DIST with the flag fixed to
// true, so BETADIST with arguments x, p, q gives what BETA_DIST gives for x, p, q and a nonzero
// fourth argument.
void hxSpreadSheetFnBETADIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // Five elements rather than six, because the flag is not read from the formula.
  std::array<long double, 5> a;
  // With no flag in the list the bounds are a[3] and a[4], one place earlier than in BETA_DIST.
  // Copying the indexes from one procedure to the other would pass a bound as the flag, or the
  // upper bound as the lower.
  if (ReadAll(AResult, AParams, a, 3, {0, 0, 0, 0, 1}))
    Push(AResult, hxStatBetaDist(a[0], a[1], a[2], true, a[3], a[4]));
}

// Inverse counterpart with the same argument layout as BETADIST: three required numbers, then
// bounds that default to 0 and 1. Keeping the same default bounds in both matters, since an
// inverse taken over another interval would not lead back to the x that the distribution was
// given.
void hxSpreadSheetFnBETA_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 5> a;
  // The 3 must equal the number of fpkValue entries in the BETA.INV row, and the two defaults
  // correspond to its two fpkNonRequiredValue entries.
  if (ReadAll(AResult, AParams, a, 3, {0, 0, 0, 0, 1}))
    Push(AResult, hxStatBetaInv(a[0], a[1], a[2], a[3], a[4]));
}

// All four arguments are required, which is what ReadAll assumes when no count is given. The first
// three go through unchanged as long double; this procedure neither rounds the counts nor checks
// the probability.
void hxSpreadSheetFnBINOM_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  // The last number becomes a flag by comparison with exact zero: 0 gives false, while 1, -1 and
  // 0.5 all give true. The other procedures with a flag argument use the same test, so the
  // convention has to be changed in all of them together.
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatBinomDist(a[0], a[1], a[2], a[3] != 0));
}

// Probability that the number of successes falls in a range. The upper end is optional and
// defaults to the lower end, so three arguments ask about a single count: 60, 0.75, 48 becomes a
// call with 60, 0.75, 48, 48, while a fourth argument of 50 makes the range 48 to 50.
void hxSpreadSheetFnBINOM_DIST_RANGE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  // Kept outside the array because its default is another argument. ReadAll takes its defaults
  // before it has read anything, so it could not supply a[2]. The variable is uninitialised until
  // the optional read succeeds.
  long double s2;
  // The order of the two reads matters: && makes sure a[2] has been filled before it is passed as
  // the default for argument 3. If either read fails nothing is calculated.
  if (ReadAll(AResult, AParams, a) && ReadOptionalNumber(AResult, AParams, 3, a[2], s2))
    Push(AResult, hxStatBinomDistRange(a[0], a[1], a[2], s2));
}

// Takes the value, the degrees of freedom and a flag. The flag selects between two forms of the
// left-tailed distribution, whereas the right-tailed variant below has no such choice and reads
// one argument less.
void hxSpreadSheetFnCHISQ_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatChisqDist(a[0], a[1], a[2] != 0));
}

// Right tail through a routine of its own and not as 1 minus the left-tailed result formed here.
// Far out in the tail such a subtraction would lose digits: a left probability that rounds to 1
// would leave exactly 0.
void hxSpreadSheetFnCHISQ_DIST_RT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatChisqDistRt(a[0], a[1]));
}

// Here the first argument is a probability and the second the degrees of freedom, so a[0] has a
// different meaning from a[0] in CHISQ_DIST. The probability is measured from the left.
void hxSpreadSheetFnCHISQ_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatChisqInv(a[0], a[1]));
}

// Same argument order as CHISQ_INV, but the probability is measured from the right. For one
// distribution, 0.05 here and 0.95 there describe the same point, so swapping the two routines
// would give plausible but wrong numbers.
void hxSpreadSheetFnCHISQ_INV_RT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatChisqInvRt(a[0], a[1]));
}

// Value, rate parameter and flag. All three are required, so a formula cannot leave out the flag
// and rely on a default.
void hxSpreadSheetFnEXPON_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatExponDist(a[0], a[1], a[2] != 0));
}

// A single required number. It still goes through a one-element array so that argument errors and
// result errors follow the same two helpers as in the longer procedures.
void hxSpreadSheetFnGAMMA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGamma(a[0]));
}

// The value, the two distribution parameters and a flag, in that order. The parameters are handed
// on in the order the formula gives them, so a change of parameterisation in hxStatGammaDist would
// have to be matched in GAMMA_INV's routine as well.
void hxSpreadSheetFnGAMMA_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGammaDist(a[0], a[1], a[2], a[3] != 0));
}

// Inverse of the cumulative form, so there is no flag to read: a probability, then the same two
// parameters in the same positions as in GAMMA_DIST.
void hxSpreadSheetFnGAMMA_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGammaInv(a[0], a[1], a[2]));
}

// One procedure serves two table rows, GAMMALN and GAMMALN.PRECISE, which differ in BIFF number
// and prefix but not in calculation. Any change here alters both worksheet functions.
void hxSpreadSheetFnGAMMALN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  // The logarithm is taken from its own routine and not by applying a logarithm to the GAMMA
  // result. The gamma function grows so fast that it overflows for arguments whose logarithm is
  // still a modest number; ln of gamma(101), which is 100 factorial, is only about 363.7.
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGammaLn(a[0]));
}

// Related to the standard normal cumulative distribution by a fixed offset of 0.5, according to
// its table description. A cumulative value of 0.975 therefore corresponds to 0.475 here, and
// negative arguments lead to negative results, so the result must not be treated as a probability.
void hxSpreadSheetFnGAUSS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGauss(a[0]));
}

// Four numbers and then the flag at position 4. This is the longest list here in which every
// argument is required.
void hxSpreadSheetFnHYPGEOM_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 5> a;
  // The order is the sample's successes, the sample size, the population's successes and the
  // population size. All four are plain numbers of the same type, so the compiler would not notice
  // a swapped pair.
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatHypgeomDist(a[0], a[1], a[2], a[3], a[4] != 0));
}

// The form with four arguments. The flag is fixed to false, in contrast to BETADIST and NORMSDIST,
// which fix it to true, so the result is the probability of exactly the given number of successes
// and not a running total.
void hxSpreadSheetFnHYPGEOMDIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  // Equal to HYPGEOM_DIST called with the same four numbers and 0 as the fifth.
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatHypgeomDist(a[0], a[1], a[2], a[3], false));
}

// Value, mean, standard deviation and flag. The deviation is passed on unchecked, unlike in
// STANDARDIZE, so an unsuitable one can only be reported through the value that hxStatNormDist
// returns.
void hxSpreadSheetFnNORM_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormDist(a[0], a[1], a[2], a[3] != 0));
}

// Probability first, then mean and standard deviation in the positions they have in NORM_DIST. The
// answer is a value on the scale of that mean and deviation: with mean 40 and deviation 1.5 a
// probability of 0.5 belongs to 40.
void hxSpreadSheetFnNORM_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormInv(a[0], a[1], a[2]));
}

// Mean and deviation are implied, which leaves the value and the flag. The flag is therefore a[1]
// and not a[3] as in NORM_DIST.
void hxSpreadSheetFnNORM_S_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormSDist(a[0], a[1] != 0));
}

// The form with one argument. It passes true for the flag, so it matches NORM_S_DIST with a
// nonzero second argument; passing false would return the height of the curve instead of the area
// under it.
void hxSpreadSheetFnNORMSDIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormSDist(a[0], true));
}

// Takes only a probability and returns the standardised value for it. A caller who needs another
// mean and deviation uses NORM_INV, which takes them as further arguments.
void hxSpreadSheetFnNORM_S_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormSInv(a[0]));
}

// Total number of objects first, then the number chosen. Order matters: 5 and 2 give 5 × 4 = 20
// arrangements, whereas 2 and 5 ask for more objects than there are. Both numbers are passed on
// without rounding or comparison.
void hxSpreadSheetFnPERMUT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatPermut(a[0], a[1]));
}

// Number of events, expected mean and flag. The flag decides between the probability of exactly
// that many events and the probability of at most that many.
void hxSpreadSheetFnPOISSON_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatPoissonDist(a[0], a[1], a[2] != 0));
}

// The one procedure here that calculates its own result, so it also has to do its own range check
// and sets the error directly on AResult. It uses early returns because there are two separate
// ways to stop before the calculation.
void hxSpreadSheetFnSTANDARDIZE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  // Returning without touching AResult keeps whatever the failed read left there. Setting ecNUM at
  // this point would mix up an unreadable argument with an out-of-range deviation.
  if (!ReadAll(AResult, AParams, a))
    return;
  // A standard deviation has to be positive. The test covers zero, which would otherwise be a
  // divisor, and negative values, which would divide without trouble but flip the sign of the
  // result.
  if (a[2] <= 0.0L) {
    // Reported as a numeric error for zero too, and not as a division error, so both cases look
    // the same in the cell.
    AResult.SetError(ecNUM);
    return;
  }
  // Distance from the mean in units of the deviation: 42 with mean 40 and deviation 1.5 gives 2 /
  // 1.5, about 1.333. A value below the mean gives a negative number. The result is already a
  // plain number, so it goes to PushNumber without the ThxStatValue wrapper.
  PushNumber(AResult, (a[0] - a[1]) / a[2]);
}

// Left-tailed form, and the only one of the Student's t distribution procedures here that reads a
// flag. The others have a fixed tail choice or, in TDIST, take the number of tails as an argument.
void hxSpreadSheetFnT_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTDist(a[0], a[1], a[2] != 0));
}

void hxSpreadSheetFnT_DIST_2T(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTDist2T(a[0], a[1]));
}

// Right tail only. The argument list is identical to that of T_DIST_2T, so the called routine is
// the sole difference between the two procedures.
void hxSpreadSheetFnT_DIST_RT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTDistRt(a[0], a[1]));
}

// The form in which the third argument chooses the number of tails.
void hxSpreadSheetFnTDIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  // a[2] is passed as a number and is deliberately not compared with zero as in T_DIST. Turning it
  // into a flag would make 1 and 2 the same value and lose the choice between one tail and two.
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTDistTails(a[0], a[1], a[2]));
}

// The probability is measured from the left, so values below 0.5 belong to negative results and
// 0.5 itself to the centre of the curve, which is 0.
void hxSpreadSheetFnT_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTInv(a[0], a[1]));
}

// The probability is shared between both tails. For the same degrees of freedom, 0.05 here
// corresponds to 0.975 in T_INV, because 0.025 is left in each tail.
void hxSpreadSheetFnT_INV_2T(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTInv2T(a[0], a[1]));
}

// Reads the same two arguments as T_INV_2T but calls a separate routine, hxStatTInvLegacy. Check
// both routines before merging the two procedures, since the formulas that use them may depend on
// any difference.
void hxSpreadSheetFnTINV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTInvLegacy(a[0], a[1]));
}

// Value, two distribution parameters and a flag, laid out as in GAMMA_DIST. The row for
// WEIBULL.DIST lists four required values, which agrees with the four elements read here.
void hxSpreadSheetFnWEIBULL_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatWeibullDist(a[0], a[1], a[2], a[3] != 0));
}

namespace {

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GStatisticalRows[] = {
  {{"sfnAveDev", QStringLiteral("AVEDEV")}, hxSpreadSheetFnAVEDEV, 269, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnAveDevDescription", QStringLiteral("Returns the average of the absolute deviations of data points from their mean.")}},
  {{"sfnAverage", QStringLiteral("AVERAGE")}, hxSpreadSheetFnAVERAGE, 5, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnAverageDescription", QStringLiteral("Returns the average (arithmetic mean) of the arguments.")}},
  {{"sfnAverageA", QStringLiteral("AVERAGEA")}, hxSpreadSheetFnAVERAGEA, 361, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnAverageADescription", QStringLiteral("Returns the average (arithmetic mean) of the arguments, including numbers, text and logical values.")}},
  {{"sfnAverageIF", QStringLiteral("AVERAGEIF")}, hxSpreadSheetFnAVERAGEIF, 255, {fpkArray, fpkValue, fpkNonRequiredArray}, frkNonArrayValue, 0, false,
   {"sfnAverageIFDescription", QStringLiteral("Returns the average (arithmetic mean) of all the cells in a range that meet a given criteria.")}},
  {{"sfnAverageIFS", QStringLiteral("AVERAGEIFS")}, hxSpreadSheetFnAVERAGEIFS, 255, {fpkArray, fpkArray, fpkValue, fpkNonRequiredUnlimited}, frkNonArrayValue, 0, false,
   {"sfnAverageIFSDescription", QStringLiteral("Returns the average (arithmetic mean) of all cells that meet multiple criteria.")}},
  {{"sfnBeta_Dist", QStringLiteral("BETA.DIST")}, hxSpreadSheetFnBETA_DIST, 255, {fpkValue, fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 1, true,
   {"sfnBeta_DistDescription", QStringLiteral("Returns the beta distribution.")}},
  {{"sfnBeta_Inv", QStringLiteral("BETA.INV")}, hxSpreadSheetFnBETA_INV, 255, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 1, true,
   {"sfnBeta_InvDescription", QStringLiteral("Returns the inverse of the cumulative distribution function for a specified beta distribution.")}},
  {{"sfnBinom_Dist", QStringLiteral("BINOM.DIST")}, hxSpreadSheetFnBINOM_DIST, 255, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnBinom_DistDescription", QStringLiteral("Returns the individual term binomial distribution probability.")}},
  {{"sfnBinom_Dist_Range", QStringLiteral("BINOM.DIST.RANGE")}, hxSpreadSheetFnBINOM_DIST_RANGE, 255, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 1, true,
   {"sfnBinom_Dist_RangeDescription", QStringLiteral("Returns the probability of a trial result using a binomial distribution.")}},
  {{"sfnBinom_Inv", QStringLiteral("BINOM.INV")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnBinom_InvDescription", QStringLiteral("Returns the smallest value for which the cumulative binomial distribution is greater than or equal to a criterion value.")}},
  {{"sfnChiSQ_Dist", QStringLiteral("CHISQ.DIST")}, hxSpreadSheetFnCHISQ_DIST, 255, {fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnChiSQ_DistDescription", QStringLiteral("Returns the left-tailed probability of the chi-squared distribution.")}},
  {{"sfnChiSQ_Dist_RT", QStringLiteral("CHISQ.DIST.RT")}, hxSpreadSheetFnCHISQ_DIST_RT, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnChiSQ_Dist_RTDescription", QStringLiteral("Returns the right-tailed probability of the chi-squared distribution.")}},
  {{"sfnChiSQ_Inv", QStringLiteral("CHISQ.INV")}, hxSpreadSheetFnCHISQ_INV, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnChiSQ_InvDescription", QStringLiteral("Returns the inverse of the left-tailed probability of the chi-squared distribution.")}},
  {{"sfnChiSQ_Inv_RT", QStringLiteral("CHISQ.INV.RT")}, hxSpreadSheetFnCHISQ_INV_RT, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnChiSQ_Inv_RTDescription", QStringLiteral("Returns the inverse of the right-tailed probability of the chi-squared distribution.")}},
  {{"sfnChiSQ_Test", QStringLiteral("CHISQ.TEST")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnChiSQ_TestDescription", QStringLiteral("Returns the test for independence: the value from the chi-squared distribution for the statistic and the appropriate degrees of freedom.")}},
  {{"sfnConfidence_Norm", QStringLiteral("CONFIDENCE.NORM")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnConfidence_NormDescription", QStringLiteral("Returns the confidence interval for a population mean, using a normal distribution.")}},
  {{"sfnConfidence_T", QStringLiteral("CONFIDENCE.T")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnConfidence_TDescription", QStringLiteral("Returns the confidence interval for a population mean, using a Student's t distribution.")}},
  {{"sfnCorrel", QStringLiteral("CORREL")}, hxSpreadSheetFnCORREL, 307, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnCorrelDescription", QStringLiteral("Returns the correlation coefficient between two data sets.")}},
  {{"sfnCovariance_P", QStringLiteral("COVARIANCE.P")}, hxSpreadSheetFnCOVARIANCE_P, 255, {fpkArray, fpkArray}, frkNonArrayValue, 1, false,
   {"sfnCovariance_PDescription", QStringLiteral("Returns the population covariance, the average of the products of deviations for each data point pair in two data sets.")}},
  {{"sfnCovariance_S", QStringLiteral("COVARIANCE.S")}, hxSpreadSheetFnCOVARIANCE_S, 255, {fpkArray, fpkArray}, frkNonArrayValue, 1, false,
   {"sfnCovariance_SDescription", QStringLiteral("Returns the sample covariance, the average of the products of deviations for each data point pair in two data sets.")}},
  {{"sfnCount", QStringLiteral("COUNT")}, hxSpreadSheetFnCOUNT, 0, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnCountDescription", QStringLiteral("Counts the number of cells that contain numbers and counts numbers within the list of arguments.")}},
  {{"sfnCountA", QStringLiteral("COUNTA")}, hxSpreadSheetFnCOUNTA, 169, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnCountADescription", QStringLiteral("Counts the number of cells that are not empty and the values within the list of arguments.")}},
  {{"sfnCountBlank", QStringLiteral("COUNTBLANK")}, hxSpreadSheetFnCOUNTBLANK, 347, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnCountBlankDescription", QStringLiteral("Counts the number of empty cells within a range.")}},
  {{"sfnCountIF", QStringLiteral("COUNTIF")}, hxSpreadSheetFnCOUNTIF, 346, {fpkArray, fpkValue}, frkNonArrayValue, 0, false,
   {"sfnCountIFDescription", QStringLiteral("Counts the number of cells within a range that meet the given criteria.")}},
  {{"sfnCountIFS", QStringLiteral("COUNTIFS")}, hxSpreadSheetFnCOUNTIFS, 255, {fpkArray, fpkValue, fpkNonRequiredUnlimited}, frkNonArrayValue, 0, false,
   {"sfnCountIFSDescription", QStringLiteral("Counts the number of cells within a range that meet multiple criteria.")}},
  {{"sfnDevSQ", QStringLiteral("DEVSQ")}, hxSpreadSheetFnDEVSQ, 318, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnDevSQDescription", QStringLiteral("Returns the sum of squares of deviations of data points from their sample mean.")}},
  {{"sfnExpon_Dist", QStringLiteral("EXPON.DIST")}, hxSpreadSheetFnEXPON_DIST, 255, {fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnExpon_DistDescription", QStringLiteral("Returns the exponential distribution.")}},
  {{"sfnF_Dist", QStringLiteral("F.DIST")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnF_DistDescription", QStringLiteral("Returns the (left-tailed) F probability distribution (degree of diversity) for two data sets.")}},
  {{"sfnF_Dist_RT", QStringLiteral("F.DIST.RT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnF_Dist_RTDescription", QStringLiteral("Returns the (right-tailed) F probability distribution (degree of diversity) for two data sets.")}},
  {{"sfnF_Inv", QStringLiteral("F.INV")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnF_InvDescription", QStringLiteral("Returns the inverse of the (left-tailed) F probability distribution.")}},
  {{"sfnF_Inv_RT", QStringLiteral("F.INV.RT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnF_Inv_RTDescription", QStringLiteral("Returns the inverse of the (right-tailed) F probability distribution.")}},
  {{"sfnF_Test", QStringLiteral("F.TEST")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnF_TestDescription", QStringLiteral("Returns the result of an F-test, the two-tailed probability that the variances in two arrays are not significantly different.")}},
  {{"sfnFisher", QStringLiteral("FISHER")}, nullptr, 283, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnFisherDescription", QStringLiteral("Returns the Fisher transformation.")}},
  {{"sfnFisherInv", QStringLiteral("FISHERINV")}, nullptr, 284, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnFisherInvDescription", QStringLiteral("Returns the inverse of the Fisher transformation.")}},
  {{"sfnForecast", QStringLiteral("FORECAST")}, hxSpreadSheetFnFORECAST, 309, {fpkValue, fpkArray, fpkArray}, frkValue, 0, false,
   {"sfnForecastDescription", QStringLiteral("Calculates, or predicts, a future value along a linear trend by using existing values.")}},
  {{"sfnFrequency", QStringLiteral("FREQUENCY")}, nullptr, 252, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnFrequencyDescription", QStringLiteral("Calculates how often values occur within a range of values and returns a vertical array of numbers.")}},
  {{"sfnGamma", QStringLiteral("GAMMA")}, hxSpreadSheetFnGAMMA, 255, {fpkValue}, frkValue, 1, true,
   {"sfnGammaDescription", QStringLiteral("Returns the Gamma function value.")}},
  {{"sfnGamma_Dist", QStringLiteral("GAMMA.DIST")}, hxSpreadSheetFnGAMMA_DIST, 255, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnGamma_DistDescription", QStringLiteral("Returns the gamma distribution.")}},
  {{"sfnGamma_Inv", QStringLiteral("GAMMA.INV")}, hxSpreadSheetFnGAMMA_INV, 255, {fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnGamma_InvDescription", QStringLiteral("Returns the inverse of the gamma cumulative distribution.")}},
  {{"sfnGammaLn", QStringLiteral("GAMMALN")}, hxSpreadSheetFnGAMMALN, 271, {fpkValue}, frkValue, 0, true,
   {"sfnGammaLnDescription", QStringLiteral("Returns the natural logarithm of the gamma function.")}},
  {{"sfnGammaLn_Precise", QStringLiteral("GAMMALN.PRECISE")}, hxSpreadSheetFnGAMMALN, 255, {fpkValue}, frkValue, 1, true,
   {"sfnGammaLn_PreciseDescription", QStringLiteral("Returns the natural logarithm of the gamma function.")}},
  {{"sfnGauss", QStringLiteral("GAUSS")}, hxSpreadSheetFnGAUSS, 255, {fpkValue}, frkValue, 1, true,
   {"sfnGaussDescription", QStringLiteral("Returns 0.5 less than the standard normal cumulative distribution.")}},
  {{"sfnGeomean", QStringLiteral("GEOMEAN")}, hxSpreadSheetFnGEOMEAN, 319, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnGeomeanDescription", QStringLiteral("Returns the geometric mean of an array or range of positive numeric data.")}},
  {{"sfnGrowth", QStringLiteral("GROWTH")}, nullptr, 52, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnGrowthDescription", QStringLiteral("Returns values along an exponential trend.")}},
  {{"sfnHarmean", QStringLiteral("HARMEAN")}, nullptr, 320, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnHarmeanDescription", QStringLiteral("Returns the harmonic mean of a data set.")}},
  {{"sfnHypgeom_Dist", QStringLiteral("HYPGEOM.DIST")}, hxSpreadSheetFnHYPGEOM_DIST, 255, {fpkValue, fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnHypgeom_DistDescription", QStringLiteral("Returns the hypergeometric distribution.")}},
  {{"sfnIntercept", QStringLiteral("INTERCEPT")}, hxSpreadSheetFnINTERCEPT, 311, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnInterceptDescription", QStringLiteral("Calculates the point at which a line will intersect the y-axis by using existing x-values and y-values.")}},
  {{"sfnKurt", QStringLiteral("KURT")}, nullptr, 322, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnKurtDescription", QStringLiteral("Returns the kurtosis of a data set.")}},
  {{"sfnLarge", QStringLiteral("LARGE")}, hxSpreadSheetFnLARGE, 325, {fpkArray, fpkValue}, frkValue, 0, false,
   {"sfnLargeDescription", QStringLiteral("Returns the k-th largest value in a data set.")}},
  {{"sfnLinest", QStringLiteral("LINEST")}, nullptr, 49, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnLinestDescription", QStringLiteral("Returns the parameters of a linear trend.")}},
  {{"sfnLogest", QStringLiteral("LOGEST")}, nullptr, 51, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnLogestDescription", QStringLiteral("Returns the parameters of an exponential trend.")}},
  {{"sfnLogNorm_Dist", QStringLiteral("LOGNORM.DIST")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnLogNorm_DistDescription", QStringLiteral("Returns the lognormal distribution of x, where ln(x) is normally distributed with the given mean and standard deviation.")}},
  {{"sfnLogNorm_Inv", QStringLiteral("LOGNORM.INV")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnLogNorm_InvDescription", QStringLiteral("Returns the inverse of the lognormal cumulative distribution function.")}},
  {{"sfnMax", QStringLiteral("MAX")}, hxSpreadSheetFnMAX, 7, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnMaxDescription", QStringLiteral("Returns the largest value in a set of values.")}},
  {{"sfnMaxA", QStringLiteral("MAXA")}, hxSpreadSheetFnMAXA, 362, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnMaxADescription", QStringLiteral("Returns the largest value in a list of arguments, including numbers, text and logical values.")}},
  {{"sfnMedian", QStringLiteral("MEDIAN")}, hxSpreadSheetFnMEDIAN, 227, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnMedianDescription", QStringLiteral("Returns the median of the given numbers.")}},
  {{"sfnMin", QStringLiteral("MIN")}, hxSpreadSheetFnMIN, 6, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnMinDescription", QStringLiteral("Returns the smallest number in a set of values.")}},
  {{"sfnMinA", QStringLiteral("MINA")}, hxSpreadSheetFnMINA, 363, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnMinADescription", QStringLiteral("Returns the smallest value in a list of arguments, including numbers, text and logical values.")}},
  {{"sfnMode_Mult", QStringLiteral("MODE.MULT")}, hxSpreadSheetFnMODE_MULT, 255, {fpkUnlimited}, frkArray, 1, false,
   {"sfnMode_MultDescription", QStringLiteral("Returns a vertical array of the most frequently occurring, or repetitive, values in an array or range of data.")}},
  {{"sfnMode_SNGL", QStringLiteral("MODE.SNGL")}, hxSpreadSheetFnMODE_SNGL, 255, {fpkUnlimited}, frkNonArrayValue, 1, true,
   {"sfnMode_SNGLDescription", QStringLiteral("Returns the most frequently occurring, or repetitive, value in an array or range of data.")}},
  {{"sfnNegBinom_Dist", QStringLiteral("NEGBINOM.DIST")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnNegBinom_DistDescription", QStringLiteral("Returns the negative binomial distribution.")}},
  {{"sfnNorm_Dist", QStringLiteral("NORM.DIST")}, hxSpreadSheetFnNORM_DIST, 255, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnNorm_DistDescription", QStringLiteral("Returns the normal distribution for the specified mean and standard deviation.")}},
  {{"sfnNorm_Inv", QStringLiteral("NORM.INV")}, hxSpreadSheetFnNORM_INV, 255, {fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnNorm_InvDescription", QStringLiteral("Returns the inverse of the normal cumulative distribution for the specified mean and standard deviation.")}},
  {{"sfnNorm_S_Dist", QStringLiteral("NORM.S.DIST")}, hxSpreadSheetFnNORM_S_DIST, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnNorm_S_DistDescription", QStringLiteral("Returns the standard normal distribution (has a mean of zero and a standard deviation of one).")}},
  {{"sfnNorm_S_Inv", QStringLiteral("NORM.S.INV")}, hxSpreadSheetFnNORM_S_INV, 255, {fpkValue}, frkValue, 1, true,
   {"sfnNorm_S_InvDescription", QStringLiteral("Returns the inverse of the standard normal cumulative distribution.")}},
  {{"sfnPearson", QStringLiteral("PEARSON")}, hxSpreadSheetFnPEARSON, 312, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnPearsonDescription", QStringLiteral("Returns the Pearson product moment correlation coefficient.")}},
  {{"sfnPercentile_Exc", QStringLiteral("PERCENTILE.EXC")}, hxSpreadSheetFnPERCENTILE_EXC, 255, {fpkArray, fpkValue}, frkValue, 1, false,
   {"sfnPercentile_ExcDescription", QStringLiteral("Returns the k-th percentile of values in a range, where k is in the range 0..1, exclusive.")}},
  {{"sfnPercentile_Inc", QStringLiteral("PERCENTILE.INC")}, hxSpreadSheetFnPERCENTILE_INC, 255, {fpkArray, fpkValue}, frkValue, 1, false,
   {"sfnPercentile_IncDescription", QStringLiteral("Returns the k-th percentile of values in a range, where k is in the range 0..1, inclusive.")}},
  {{"sfnPercentRank_Exc", QStringLiteral("PERCENTRANK.EXC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnPercentRank_ExcDescription", QStringLiteral("Returns the rank of a value in a data set as a percentage (0..1, exclusive) of the data set.")}},
  {{"sfnPercentRank_Inc", QStringLiteral("PERCENTRANK.INC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnPercentRank_IncDescription", QStringLiteral("Returns the rank of a value in a data set as a percentage (0..1, inclusive) of the data set.")}},
  {{"sfnPermut", QStringLiteral("PERMUT")}, hxSpreadSheetFnPERMUT, 299, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnPermutDescription", QStringLiteral("Returns the number of permutations for a given number of objects that can be selected from the total objects.")}},
  {{"sfnPermutationA", QStringLiteral("PERMUTATIONA")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnPermutationADescription", QStringLiteral("Returns the number of permutations, with repetitions, for a given number of objects that can be selected from the total objects.")}},
  {{"sfnPHI", QStringLiteral("PHI")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnPHIDescription", QStringLiteral("Returns the value of the density function for a standard normal distribution.")}},
  {{"sfnPoisson_Dist", QStringLiteral("POISSON.DIST")}, hxSpreadSheetFnPOISSON_DIST, 255, {fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnPoisson_DistDescription", QStringLiteral("Returns the Poisson distribution.")}},
  {{"sfnProb", QStringLiteral("PROB")}, nullptr, 317, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnProbDescription", QStringLiteral("Returns the probability that values in a range are between two limits.")}},
  {{"sfnQuartile_Exc", QStringLiteral("QUARTILE.EXC")}, hxSpreadSheetFnQUARTILE_EXC, 255, {fpkArray, fpkValue}, frkValue, 1, false,
   {"sfnQuartile_ExcDescription", QStringLiteral("Returns the quartile of a data set, based on percentile values from 0..1, exclusive.")}},
  {{"sfnQuartile_Inc", QStringLiteral("QUARTILE.INC")}, hxSpreadSheetFnQUARTILE_INC, 255, {fpkArray, fpkValue}, frkValue, 1, false,
   {"sfnQuartile_IncDescription", QStringLiteral("Returns the quartile of a data set, based on percentile values from 0..1, inclusive.")}},
  {{"sfnRank_Avg", QStringLiteral("RANK.AVG")}, hxSpreadSheetFnRANK_AVG, 255, {fpkValue, fpkArray, fpkNonRequiredValue}, frkValue, 1, false,
   {"sfnRank_AvgDescription", QStringLiteral("Returns the rank of a number in a list of numbers; if more than one value has the same rank, the average rank is returned.")}},
  {{"sfnRank_Eq", QStringLiteral("RANK.EQ")}, hxSpreadSheetFnRANK_EQ, 255, {fpkValue, fpkArray, fpkNonRequiredValue}, frkValue, 1, false,
   {"sfnRank_EqDescription", QStringLiteral("Returns the rank of a number in a list of numbers; if more than one value has the same rank, the top rank of that set of values is returned.")}},
  {{"sfnRSQ", QStringLiteral("RSQ")}, hxSpreadSheetFnRSQ, 313, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnRSQDescription", QStringLiteral("Returns the square of the Pearson product moment correlation coefficient.")}},
  {{"sfnSkew", QStringLiteral("SKEW")}, hxSpreadSheetFnSKEW, 323, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnSkewDescription", QStringLiteral("Returns the skewness of a distribution.")}},
  {{"sfnSkew_P", QStringLiteral("SKEW.P")}, hxSpreadSheetFnSKEW_P, 255, {fpkUnlimited}, frkNonArrayValue, 1, true,
   {"sfnSkew_PDescription", QStringLiteral("Returns the skewness of a distribution based on a population.")}},
  {{"sfnSlope", QStringLiteral("SLOPE")}, hxSpreadSheetFnSLOPE, 315, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnSlopeDescription", QStringLiteral("Returns the slope of the linear regression line.")}},
  {{"sfnSmall", QStringLiteral("SMALL")}, hxSpreadSheetFnSMALL, 326, {fpkArray, fpkValue}, frkValue, 0, false,
   {"sfnSmallDescription", QStringLiteral("Returns the k-th smallest value in a data set.")}},
  {{"sfnStandardize", QStringLiteral("STANDARDIZE")}, hxSpreadSheetFnSTANDARDIZE, 297, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnStandardizeDescription", QStringLiteral("Returns a normalized value from a distribution characterized by a mean and a standard deviation.")}},
  {{"sfnStDev_P", QStringLiteral("STDEV.P")}, hxSpreadSheetFnSTDEV_P, 255, {fpkUnlimited}, frkNonArrayValue, 1, true,
   {"sfnStDev_PDescription", QStringLiteral("Calculates the standard deviation based on the entire population given as arguments, ignoring logical values and text.")}},
  {{"sfnStDev_S", QStringLiteral("STDEV.S")}, hxSpreadSheetFnSTDEV_S, 255, {fpkUnlimited}, frkNonArrayValue, 1, true,
   {"sfnStDev_SDescription", QStringLiteral("Estimates the standard deviation based on a sample, ignoring logical values and text.")}},
  {{"sfnStDevA", QStringLiteral("STDEVA")}, hxSpreadSheetFnSTDEVA, 366, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnStDevADescription", QStringLiteral("Estimates the standard deviation based on a sample, including numbers, text and logical values.")}},
  {{"sfnStDevPA", QStringLiteral("STDEVPA")}, hxSpreadSheetFnSTDEVPA, 364, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnStDevPADescription", QStringLiteral("Calculates the standard deviation based on the entire population, including numbers, text and logical values.")}},
  {{"sfnSTEYX", QStringLiteral("STEYX")}, hxSpreadSheetFnSTEYX, 314, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnSTEYXDescription", QStringLiteral("Returns the standard error of the predicted y-value for each x in the regression.")}},
  {{"sfnT_Dist", QStringLiteral("T.DIST")}, hxSpreadSheetFnT_DIST, 255, {fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnT_DistDescription", QStringLiteral("Returns the (left-tailed) Student's t-distribution.")}},
  {{"sfnT_Dist_2T", QStringLiteral("T.DIST.2T")}, hxSpreadSheetFnT_DIST_2T, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnT_Dist_2TDescription", QStringLiteral("Returns the two-tailed Student's t-distribution.")}},
  {{"sfnT_Dist_RT", QStringLiteral("T.DIST.RT")}, hxSpreadSheetFnT_DIST_RT, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnT_Dist_RTDescription", QStringLiteral("Returns the right-tailed Student's t-distribution.")}},
  {{"sfnT_Inv", QStringLiteral("T.INV")}, hxSpreadSheetFnT_INV, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnT_InvDescription", QStringLiteral("Returns the left-tailed inverse of the Student's t-distribution.")}},
  {{"sfnT_Inv_2T", QStringLiteral("T.INV.2T")}, hxSpreadSheetFnT_INV_2T, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnT_Inv_2TDescription", QStringLiteral("Returns the two-tailed inverse of the Student's t-distribution.")}},
  {{"sfnT_Test", QStringLiteral("T.TEST")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnT_TestDescription", QStringLiteral("Returns the probability associated with a Student's t-test.")}},
  {{"sfnTrend", QStringLiteral("TREND")}, nullptr, 50, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnTrendDescription", QStringLiteral("Returns values along a linear trend.")}},
  {{"sfnTrimMean", QStringLiteral("TRIMMEAN")}, nullptr, 331, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnTrimMeanDescription", QStringLiteral("Returns the mean of the interior portion of a set of data values.")}},
  {{"sfnVar_P", QStringLiteral("VAR.P")}, hxSpreadSheetFnVAR_P, 255, {fpkUnlimited}, frkNonArrayValue, 1, true,
   {"sfnVar_PDescription", QStringLiteral("Calculates the variance based on the entire population, ignoring logical values and text.")}},
  {{"sfnVar_S", QStringLiteral("VAR.S")}, hxSpreadSheetFnVAR_S, 255, {fpkUnlimited}, frkNonArrayValue, 1, true,
   {"sfnVar_SDescription", QStringLiteral("Estimates the variance based on a sample, ignoring logical values and text.")}},
  {{"sfnVarA", QStringLiteral("VARA")}, hxSpreadSheetFnVARA, 367, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnVarADescription", QStringLiteral("Estimates the variance based on a sample, including numbers, text and logical values.")}},
  {{"sfnVarPA", QStringLiteral("VARPA")}, hxSpreadSheetFnVARPA, 365, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnVarPADescription", QStringLiteral("Calculates the variance based on the entire population, including numbers, text and logical values.")}},
  {{"sfnWeibull_Dist", QStringLiteral("WEIBULL.DIST")}, hxSpreadSheetFnWEIBULL_DIST, 255, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnWeibull_DistDescription", QStringLiteral("Returns the Weibull distribution.")}},
  {{"sfnZ_Test", QStringLiteral("Z.TEST")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnZ_TestDescription", QStringLiteral("Returns the one-tailed P-value of a z-test.")}},
};

}  // namespace

// Gives access to the category without registering it. Callers receive a reference to one shared,
// constant object, so they can compare or keep it without making a copy of the table.
const ThxSpreadSheetFunctionFamily& hxSpreadSheetStatisticalFunctions()
{
  // Built on the first call and reused afterwards; C++ guarantees that concurrent first calls
  // construct it once. It ties the rows to the ftStatistical category, so a row does not name its
  // category itself. Rows should be told apart by name and not by BIFF number, because 255 appears
  // in many of them. When adding a row, keep its argument kinds in step with the procedure:
  // BETA.DIST lists four required and two optional values, matching the count 4 and the array of
  // 6.
  static const ThxSpreadSheetFunctionFamily family{ftStatistical, GStatisticalRows};
  return family;
}

// Entry point for adding the category to a repository. The repository is passed in by the caller,
// so several repositories can be filled from the same table.
void hxSpreadSheetRegisterStatisticalFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  // The rows are handed over as one family, so a new function needs only a procedure and a table
  // row, with no further call here.
  hxSpreadSheetRegisterFunctionFamily(ARepository, hxSpreadSheetStatisticalFunctions());
}
