// The legacy statistical names: each computes like its current counterpart (or through one of the
// legacy cores of the distribution functions).
#include "spreadsheet/formulas/functions/statistical_aggregates.h"
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/functions/statistical_functions.h"
#include "spreadsheet/formulas/functions/function_arguments.h"

namespace {

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GCompatibilityRows[] = {
  {{"sfnBetaDist", QStringLiteral("BETADIST")}, hxSpreadSheetFnBETADIST, 270, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnBetaDistDescription", QStringLiteral("Returns the cumulative beta probability density function.")}},
  {{"sfnBetaInv", QStringLiteral("BETAINV")}, hxSpreadSheetFnBETA_INV, 272, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnBetaInvDescription", QStringLiteral("Returns the inverse of the cumulative beta probability density function.")}},
  {{"sfnBinomDist", QStringLiteral("BINOMDIST")}, hxSpreadSheetFnBINOM_DIST, 273, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnBinomDistDescription", QStringLiteral("Returns the individual term binomial distribution probability.")}},
  {{"sfnChiDist", QStringLiteral("CHIDIST")}, hxSpreadSheetFnCHISQ_DIST_RT, 274, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnChiDistDescription", QStringLiteral("Returns the right-tailed probability of the chi-squared distribution.")}},
  {{"sfnChiInv", QStringLiteral("CHIINV")}, hxSpreadSheetFnCHISQ_INV_RT, 275, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnChiInvDescription", QStringLiteral("Returns the inverse of the right-tailed probability of the chi-squared distribution.")}},
  {{"sfnChiTest", QStringLiteral("CHITEST")}, nullptr, 306, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnChiTestDescription", QStringLiteral("Returns the test for independence.")}},
  {{"sfnConfidence", QStringLiteral("CONFIDENCE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true, {}, false},
  {{"sfnCovar", QStringLiteral("COVAR")}, hxSpreadSheetFnCOVARIANCE_P, 308, {fpkArray, fpkArray}, frkNonArrayValue, 0, false,
   {"sfnCovarDescription", QStringLiteral("Returns covariance, the average of the products of paired deviations.")}},
  {{"sfnCritBinom", QStringLiteral("CRITBINOM")}, nullptr, 278, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCritBinomDescription", QStringLiteral("Returns the smallest value for which the cumulative binomial distribution is less than or equal to a criterion value.")}},
  {{"sfnExponDist", QStringLiteral("EXPONDIST")}, hxSpreadSheetFnEXPON_DIST, 280, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnExponDistDescription", QStringLiteral("Returns the exponential distribution.")}},
  {{"sfnFDist", QStringLiteral("FDIST")}, nullptr, 281, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnFDistDescription", QStringLiteral("Returns the (right-tailed) F probability distribution.")}},
  {{"sfnFInv", QStringLiteral("FINV")}, nullptr, 282, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnFInvDescription", QStringLiteral("Returns the inverse of the (right-tailed) F probability distribution.")}},
  {{"sfnFTest", QStringLiteral("FTEST")}, nullptr, 310, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnFTestDescription", QStringLiteral("Returns the result of an F-test.")}},
  {{"sfnGammaDist", QStringLiteral("GAMMADIST")}, hxSpreadSheetFnGAMMA_DIST, 286, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnGammaDistDescription", QStringLiteral("Returns the gamma distribution.")}},
  {{"sfnGammaInv", QStringLiteral("GAMMAINV")}, hxSpreadSheetFnGAMMA_INV, 287, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnGammaInvDescription", QStringLiteral("Returns the inverse of the gamma cumulative distribution.")}},
  {{"sfnHypgeomDist", QStringLiteral("HYPGEOMDIST")}, hxSpreadSheetFnHYPGEOMDIST, 289, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnHypgeomDistDescription", QStringLiteral("Returns the hypergeometric distribution.")}},
  {{"sfnLogInv", QStringLiteral("LOGINV")}, nullptr, 291, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnLogInvDescription", QStringLiteral("Returns the inverse of the lognormal cumulative distribution function.")}},
  {{"sfnLogNormDist", QStringLiteral("LOGNORMDIST")}, nullptr, 290, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnLogNormDistDescription", QStringLiteral("Returns the cumulative lognormal distribution.")}},
  {{"sfnMode", QStringLiteral("MODE")}, nullptr, 330, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnModeDescription", QStringLiteral("Returns the most frequently occurring, or repetitive, value in an array or range of data.")}},
  {{"sfnNegBinomDist", QStringLiteral("NEGBINOMDIST")}, nullptr, 292, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnNegBinomDistDescription", QStringLiteral("Returns the negative binomial distribution.")}},
  {{"sfnNormDist", QStringLiteral("NORMDIST")}, hxSpreadSheetFnNORM_DIST, 293, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnNormDistDescription", QStringLiteral("Returns the normal cumulative distribution for the specified mean and standard deviation.")}},
  {{"sfnNormInv", QStringLiteral("NORMINV")}, hxSpreadSheetFnNORM_INV, 295, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnNormInvDescription", QStringLiteral("Returns the inverse of the normal cumulative distribution for the specified mean and standard deviation.")}},
  {{"sfnNormSDist", QStringLiteral("NORMSDIST")}, hxSpreadSheetFnNORMSDIST, 294, {fpkValue}, frkValue, 0, true,
   {"sfnNormSDistDescription", QStringLiteral("Returns the standard normal cumulative distribution (has a mean of zero and a standard deviation of one).")}},
  {{"sfnNormSInv", QStringLiteral("NORMSINV")}, hxSpreadSheetFnNORM_S_INV, 296, {fpkValue}, frkValue, 0, true,
   {"sfnNormSInvDescription", QStringLiteral("Returns the inverse of the standard normal cumulative distribution.")}},
  {{"sfnPercentile", QStringLiteral("PERCENTILE")}, hxSpreadSheetFnPERCENTILE_INC, 328, {fpkArray, fpkValue}, frkValue, 0, false,
   {"sfnPercentileDescription", QStringLiteral("Returns the k-th percentile of values in a range.")}},
  {{"sfnPercentRank", QStringLiteral("PERCENTRANK")}, nullptr, 329, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnPercentRankDescription", QStringLiteral("Returns the rank of a value in a data set as a percentage of the data set.")}},
  {{"sfnPoisson", QStringLiteral("POISSON")}, hxSpreadSheetFnPOISSON_DIST, 300, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnPoissonDescription", QStringLiteral("Returns the Poisson distribution.")}},
  {{"sfnQuartile", QStringLiteral("QUARTILE")}, hxSpreadSheetFnQUARTILE_INC, 327, {fpkArray, fpkValue}, frkValue, 0, false,
   {"sfnQuartileDescription", QStringLiteral("Returns the quartile of a data set.")}},
  // RANK reads its list as a whole: an array constant given for it is not spread over the call.
  {{"sfnRank", QStringLiteral("RANK")}, hxSpreadSheetFnRANK_EQ, 216, {fpkValue, fpkArray, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnRankDescription", QStringLiteral("Returns the rank of a number in a list of numbers.")}},
  {{"sfnStDev", QStringLiteral("STDEV")}, hxSpreadSheetFnSTDEV_S, 12, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnStDevDescription", QStringLiteral("Estimates the standard deviation based on a sample, ignoring logical values and text.")}},
  {{"sfnStDevP", QStringLiteral("STDEVP")}, hxSpreadSheetFnSTDEV_P, 193, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnStDevPDescription", QStringLiteral("Calculates the standard deviation based on the entire population given as arguments, ignoring logical values and text.")}},
  {{"sfnTDist", QStringLiteral("TDIST")}, hxSpreadSheetFnTDIST, 301, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnTDistDescription", QStringLiteral("Returns the Student's t-distribution.")}},
  {{"sfnTInv", QStringLiteral("TINV")}, hxSpreadSheetFnTINV, 332, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnTInvDescription", QStringLiteral("Returns the two-tailed inverse of the Student's t-distribution.")}},
  {{"sfnTTest", QStringLiteral("TTEST")}, nullptr, 316, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnTTestDescription", QStringLiteral("Returns the probability associated with a Student's t-test.")}},
  {{"sfnVar", QStringLiteral("VAR")}, hxSpreadSheetFnVAR_S, 46, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnVarDescription", QStringLiteral("Estimates the variance based on a sample, ignoring logical values and text.")}},
  {{"sfnVarP", QStringLiteral("VARP")}, hxSpreadSheetFnVAR_P, 194, {fpkUnlimited}, frkNonArrayValue, 0, true,
   {"sfnVarPDescription", QStringLiteral("Calculates the variance based on the entire population, ignoring logical values and text.")}},
  {{"sfnWeibull", QStringLiteral("WEIBULL")}, hxSpreadSheetFnWEIBULL_DIST, 302, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnWeibullDescription", QStringLiteral("Returns the Weibull distribution.")}},
  {{"sfnZTest", QStringLiteral("ZTEST")}, nullptr, 324, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnZTestDescription", QStringLiteral("Returns the one-tailed P-value of a z-test.")}},
};

}  // namespace

// Ties the row table above to the compatibility category and hands it out read-only. Many rows
// name a procedure that belongs to a current function: CHIDIST runs hxSpreadSheetFnCHISQ_DIST_RT,
// RANK runs hxSpreadSheetFnRANK_EQ and STDEV runs hxSpreadSheetFnSTDEV_S, so a change to such a
// procedure reaches the legacy name too. BETADIST, HYPGEOMDIST, NORMSDIST, TDIST and TINV go to
// procedures under their own legacy names. A row with a null procedure still gives its name and
// BIFF number, and has hxSpreadSheetNoParamInfo where the others list their argument kinds; keep
// the two together when a row changes.
const ThxSpreadSheetFunctionFamily& hxSpreadSheetCompatibilityFunctions()
{
  // The family is built on the first call, and the language makes that first construction happen
  // once even when several threads call together. The rows themselves are a namespace-scope table
  // holding strings, which may need construction at run time, and the order of such construction
  // between source files is not fixed. A first call from another file's static initializer could
  // therefore see rows that are not built yet, so make the first call after start-up of the
  // statics.
  static const ThxSpreadSheetFunctionFamily family{ftCompatibility, GCompatibilityRows};
  // The reference stays valid until the program's statics are destroyed, and each call returns the
  // same object. Callers may keep it or compare its address, must not free it, and cannot change
  // it through this reference.
  return family;
}

// Enters the legacy names in the given repository, in the order of the table. The argument kinds
// travel with each row, so a procedure and its kinds must change together: RANK has {fpkValue,
// fpkArray, fpkNonRequiredValue}, which is a number, a list taken whole and a third argument that
// may be left out, while STDEV, STDEVP, VAR and VARP have the single kind fpkUnlimited. The flag
// for container controls is false for COVAR, PERCENTILE and QUARTILE, the rows that have a
// procedure and start with an fpkArray argument.
void hxSpreadSheetRegisterCompatibilityFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  // The family comes from the accessor and not from the table directly, so what is registered and
  // what other callers of the accessor see is one and the same list. A new legacy function
  // therefore needs just a row in the table, with no change here.
  hxSpreadSheetRegisterFunctionFamily(ARepository, hxSpreadSheetCompatibilityFunctions());
}
