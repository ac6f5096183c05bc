#include "spreadsheet/formulas/functions/statistical_functions.h"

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
  for (size_t i = 0; i < N; ++i) {
    const bool ok = i < ARequired ? ReadNumber(AResult, AParams, int(i), AValues[i])
                                  : ReadOptionalNumber(AResult, AParams, int(i), ADefaults[i], AValues[i]);
    if (!ok)
      return false;
  }
  return true;
}

void Push(ThxSpreadSheetFormulaResult& AResult, const ThxStatValue& AValue)
{
  if (AValue.IsError())
    AResult.SetError(AValue.Error);
  else
    PushNumber(AResult, AValue.Value);
}

} // namespace

void hxSpreadSheetFnBETA_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 6> a;
  if (ReadAll(AResult, AParams, a, 4, {0, 0, 0, 0, 0, 1}))
    Push(AResult, hxStatBetaDist(a[0], a[1], a[2], a[3] != 0, a[4], a[5]));
}

void hxSpreadSheetFnBETADIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 5> a;
  if (ReadAll(AResult, AParams, a, 3, {0, 0, 0, 0, 1}))
    Push(AResult, hxStatBetaDist(a[0], a[1], a[2], true, a[3], a[4]));
}

void hxSpreadSheetFnBETA_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 5> a;
  if (ReadAll(AResult, AParams, a, 3, {0, 0, 0, 0, 1}))
    Push(AResult, hxStatBetaInv(a[0], a[1], a[2], a[3], a[4]));
}

void hxSpreadSheetFnBINOM_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatBinomDist(a[0], a[1], a[2], a[3] != 0));
}

void hxSpreadSheetFnBINOM_DIST_RANGE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  long double s2;
  if (ReadAll(AResult, AParams, a) && ReadOptionalNumber(AResult, AParams, 3, a[2], s2))
    Push(AResult, hxStatBinomDistRange(a[0], a[1], a[2], s2));
}

void hxSpreadSheetFnCHISQ_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatChisqDist(a[0], a[1], a[2] != 0));
}

void hxSpreadSheetFnCHISQ_DIST_RT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatChisqDistRt(a[0], a[1]));
}

void hxSpreadSheetFnCHISQ_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatChisqInv(a[0], a[1]));
}

void hxSpreadSheetFnCHISQ_INV_RT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatChisqInvRt(a[0], a[1]));
}

void hxSpreadSheetFnEXPON_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatExponDist(a[0], a[1], a[2] != 0));
}

void hxSpreadSheetFnGAMMA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGamma(a[0]));
}

void hxSpreadSheetFnGAMMA_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGammaDist(a[0], a[1], a[2], a[3] != 0));
}

void hxSpreadSheetFnGAMMA_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGammaInv(a[0], a[1], a[2]));
}

void hxSpreadSheetFnGAMMALN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGammaLn(a[0]));
}

void hxSpreadSheetFnGAUSS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatGauss(a[0]));
}

void hxSpreadSheetFnHYPGEOM_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 5> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatHypgeomDist(a[0], a[1], a[2], a[3], a[4] != 0));
}

void hxSpreadSheetFnHYPGEOMDIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatHypgeomDist(a[0], a[1], a[2], a[3], false));
}

void hxSpreadSheetFnNORM_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormDist(a[0], a[1], a[2], a[3] != 0));
}

void hxSpreadSheetFnNORM_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormInv(a[0], a[1], a[2]));
}

void hxSpreadSheetFnNORM_S_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormSDist(a[0], a[1] != 0));
}

void hxSpreadSheetFnNORMSDIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormSDist(a[0], true));
}

void hxSpreadSheetFnNORM_S_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 1> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatNormSInv(a[0]));
}

void hxSpreadSheetFnPERMUT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatPermut(a[0], a[1]));
}

void hxSpreadSheetFnPOISSON_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatPoissonDist(a[0], a[1], a[2] != 0));
}

void hxSpreadSheetFnSTANDARDIZE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (!ReadAll(AResult, AParams, a))
    return;
  if (a[2] <= 0.0L) {
    AResult.SetError(ecNUM);
    return;
  }
  PushNumber(AResult, (a[0] - a[1]) / a[2]);
}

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

void hxSpreadSheetFnT_DIST_RT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTDistRt(a[0], a[1]));
}

void hxSpreadSheetFnTDIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 3> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTDistTails(a[0], a[1], a[2]));
}

void hxSpreadSheetFnT_INV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTInv(a[0], a[1]));
}

void hxSpreadSheetFnT_INV_2T(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTInv2T(a[0], a[1]));
}

void hxSpreadSheetFnTINV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 2> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatTInvLegacy(a[0], a[1]));
}

void hxSpreadSheetFnWEIBULL_DIST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::array<long double, 4> a;
  if (ReadAll(AResult, AParams, a))
    Push(AResult, hxStatWeibullDist(a[0], a[1], a[2], a[3] != 0));
}

void hxSpreadSheetRegisterStatisticalFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  ARepository.InstallProcs(ftStatistical,
               {
                   {"BETA.DIST", hxSpreadSheetFnBETA_DIST},
                   {"BETA.INV", hxSpreadSheetFnBETA_INV},
                   {"BINOM.DIST", hxSpreadSheetFnBINOM_DIST},
                   {"BINOM.DIST.RANGE", hxSpreadSheetFnBINOM_DIST_RANGE},
                   {"CHISQ.DIST", hxSpreadSheetFnCHISQ_DIST},
                   {"CHISQ.DIST.RT", hxSpreadSheetFnCHISQ_DIST_RT},
                   {"CHISQ.INV", hxSpreadSheetFnCHISQ_INV},
                   {"CHISQ.INV.RT", hxSpreadSheetFnCHISQ_INV_RT},
                   {"EXPON.DIST", hxSpreadSheetFnEXPON_DIST},
                   {"GAMMA", hxSpreadSheetFnGAMMA},
                   {"GAMMA.DIST", hxSpreadSheetFnGAMMA_DIST},
                   {"GAMMA.INV", hxSpreadSheetFnGAMMA_INV},
                   {"GAMMALN", hxSpreadSheetFnGAMMALN},
                   {"GAMMALN.PRECISE", hxSpreadSheetFnGAMMALN},
                   {"GAUSS", hxSpreadSheetFnGAUSS},
                   {"HYPGEOM.DIST", hxSpreadSheetFnHYPGEOM_DIST},
                   {"NORM.DIST", hxSpreadSheetFnNORM_DIST},
                   {"NORM.INV", hxSpreadSheetFnNORM_INV},
                   {"NORM.S.DIST", hxSpreadSheetFnNORM_S_DIST},
                   {"NORM.S.INV", hxSpreadSheetFnNORM_S_INV},
                   {"PERMUT", hxSpreadSheetFnPERMUT},
                   {"POISSON.DIST", hxSpreadSheetFnPOISSON_DIST},
                   {"STANDARDIZE", hxSpreadSheetFnSTANDARDIZE},
                   {"T.DIST", hxSpreadSheetFnT_DIST},
                   {"T.DIST.2T", hxSpreadSheetFnT_DIST_2T},
                   {"T.DIST.RT", hxSpreadSheetFnT_DIST_RT},
                   {"T.INV", hxSpreadSheetFnT_INV},
                   {"T.INV.2T", hxSpreadSheetFnT_INV_2T},
                   {"WEIBULL.DIST", hxSpreadSheetFnWEIBULL_DIST},
                   // aggregates
                   {"AVEDEV", hxSpreadSheetFnAVEDEV},
                   {"AVERAGE", hxSpreadSheetFnAVERAGE},
                   {"AVERAGEA", hxSpreadSheetFnAVERAGEA},
                   {"AVERAGEIF", hxSpreadSheetFnAVERAGEIF},
                   {"AVERAGEIFS", hxSpreadSheetFnAVERAGEIFS},
                   {"CORREL", hxSpreadSheetFnCORREL},
                   {"COVARIANCE.P", hxSpreadSheetFnCOVARIANCE_P},
                   {"COVARIANCE.S", hxSpreadSheetFnCOVARIANCE_S},
                   {"COUNT", hxSpreadSheetFnCOUNT},
                   {"COUNTA", hxSpreadSheetFnCOUNTA},
                   {"COUNTBLANK", hxSpreadSheetFnCOUNTBLANK},
                   {"COUNTIF", hxSpreadSheetFnCOUNTIF},
                   {"COUNTIFS", hxSpreadSheetFnCOUNTIFS},
                   {"DEVSQ", hxSpreadSheetFnDEVSQ},
                   {"FORECAST", hxSpreadSheetFnFORECAST},
                   {"GEOMEAN", hxSpreadSheetFnGEOMEAN},
                   {"INTERCEPT", hxSpreadSheetFnINTERCEPT},
                   {"LARGE", hxSpreadSheetFnLARGE},
                   {"MAX", hxSpreadSheetFnMAX},
                   {"MAXA", hxSpreadSheetFnMAXA},
                   {"MEDIAN", hxSpreadSheetFnMEDIAN},
                   {"MIN", hxSpreadSheetFnMIN},
                   {"MINA", hxSpreadSheetFnMINA},
                   {"MODE.MULT", hxSpreadSheetFnMODE_MULT},
                   {"MODE.SNGL", hxSpreadSheetFnMODE_SNGL},
                   {"PEARSON", hxSpreadSheetFnPEARSON},
                   {"PERCENTILE.EXC", hxSpreadSheetFnPERCENTILE_EXC},
                   {"PERCENTILE.INC", hxSpreadSheetFnPERCENTILE_INC},
                   {"QUARTILE.EXC", hxSpreadSheetFnQUARTILE_EXC},
                   {"QUARTILE.INC", hxSpreadSheetFnQUARTILE_INC},
                   {"RANK.AVG", hxSpreadSheetFnRANK_AVG},
                   {"RANK.EQ", hxSpreadSheetFnRANK_EQ},
                   {"RSQ", hxSpreadSheetFnRSQ},
                   {"SKEW", hxSpreadSheetFnSKEW},
                   {"SKEW.P", hxSpreadSheetFnSKEW_P},
                   {"SLOPE", hxSpreadSheetFnSLOPE},
                   {"SMALL", hxSpreadSheetFnSMALL},
                   {"STDEV.P", hxSpreadSheetFnSTDEV_P},
                   {"STDEV.S", hxSpreadSheetFnSTDEV_S},
                   {"STDEVA", hxSpreadSheetFnSTDEVA},
                   {"STDEVPA", hxSpreadSheetFnSTDEVPA},
                   {"STEYX", hxSpreadSheetFnSTEYX},
                   {"VAR.P", hxSpreadSheetFnVAR_P},
                   {"VAR.S", hxSpreadSheetFnVAR_S},
                   {"VARA", hxSpreadSheetFnVARA},
                   {"VARPA", hxSpreadSheetFnVARPA},
               });
}
