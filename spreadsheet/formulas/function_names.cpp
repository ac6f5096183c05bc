// The function name texts and the registration table of every worksheet function name.
// Generated table data: one name text per function, then one registration row per name in the
// order in which the categories register them.
#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/function_descriptions.h"

#include <cstring>

namespace {

// The name texts, in the order in which they are registered with the message texts.
const hxResourceString GFunctionTexts[] = {
  {"sfnASC", QStringLiteral("ASC")},
  {"sfnBahtText", QStringLiteral("BAHTTEXT")},
  {"sfnChar", QStringLiteral("CHAR")},
  {"sfnClean", QStringLiteral("CLEAN")},
  {"sfnCode", QStringLiteral("CODE")},
  {"sfnConcatenate", QStringLiteral("CONCATENATE")},
  {"sfnDBCS", QStringLiteral("DBCS")},
  {"sfnDollar", QStringLiteral("DOLLAR")},
  {"sfnExact", QStringLiteral("EXACT")},
  {"sfnFind", QStringLiteral("FIND")},
  {"sfnFindB", QStringLiteral("FINDB")},
  {"sfnFixed", QStringLiteral("FIXED")},
  {"sfnLeft", QStringLiteral("LEFT")},
  {"sfnLeftB", QStringLiteral("LEFTB")},
  {"sfnLen", QStringLiteral("LEN")},
  {"sfnLenB", QStringLiteral("LENB")},
  {"sfnLower", QStringLiteral("LOWER")},
  {"sfnMid", QStringLiteral("MID")},
  {"sfnMidB", QStringLiteral("MIDB")},
  {"sfnNumberValue", QStringLiteral("NUMBERVALUE")},
  {"sfnPhonetic", QStringLiteral("PHONETIC")},
  {"sfnProper", QStringLiteral("PROPER")},
  {"sfnReplace", QStringLiteral("REPLACE")},
  {"sfnReplaceB", QStringLiteral("REPLACEB")},
  {"sfnRept", QStringLiteral("REPT")},
  {"sfnRight", QStringLiteral("RIGHT")},
  {"sfnRightB", QStringLiteral("RIGHTB")},
  {"sfnSearch", QStringLiteral("SEARCH")},
  {"sfnSearchB", QStringLiteral("SEARCHB")},
  {"sfnSubstitute", QStringLiteral("SUBSTITUTE")},
  {"sfnT", QStringLiteral("T")},
  {"sfnText", QStringLiteral("TEXT")},
  {"sfnTrim", QStringLiteral("TRIM")},
  {"sfnUniChar", QStringLiteral("UNICHAR")},
  {"sfnUniCode", QStringLiteral("UNICODE")},
  {"sfnUpper", QStringLiteral("UPPER")},
  {"sfnValue", QStringLiteral("VALUE")},
  {"sfnAbs", QStringLiteral("ABS")},
  {"sfnAcos", QStringLiteral("ACOS")},
  {"sfnAcosh", QStringLiteral("ACOSH")},
  {"sfnAcot", QStringLiteral("ACOT")},
  {"sfnAcoth", QStringLiteral("ACOTH")},
  {"sfnAggregate", QStringLiteral("AGGREGATE")},
  {"sfnArabic", QStringLiteral("ARABIC")},
  {"sfnAsin", QStringLiteral("ASIN")},
  {"sfnAsinh", QStringLiteral("ASINH")},
  {"sfnAtan", QStringLiteral("ATAN")},
  {"sfnAtan2", QStringLiteral("ATAN2")},
  {"sfnAtanh", QStringLiteral("ATANH")},
  {"sfnBase", QStringLiteral("BASE")},
  {"sfnCeiling", QStringLiteral("CEILING")},
  {"sfnCeiling_Math", QStringLiteral("CEILING.MATH")},
  {"sfnCeiling_Precise", QStringLiteral("CEILING.PRECISE")},
  {"sfnCos", QStringLiteral("COS")},
  {"sfnCosh", QStringLiteral("COSH")},
  {"sfnCombin", QStringLiteral("COMBIN")},
  {"sfnCombinA", QStringLiteral("COMBINA")},
  {"sfnCot", QStringLiteral("COT")},
  {"sfnCoth", QStringLiteral("COTH")},
  {"sfnCsc", QStringLiteral("CSC")},
  {"sfnCsch", QStringLiteral("CSCH")},
  {"sfnDecimal", QStringLiteral("DECIMAL")},
  {"sfnDegrees", QStringLiteral("DEGREES")},
  {"sfnEven", QStringLiteral("EVEN")},
  {"sfnExp", QStringLiteral("EXP")},
  {"sfnFact", QStringLiteral("FACT")},
  {"sfnFactDouble", QStringLiteral("FACTDOUBLE")},
  {"sfnFloor", QStringLiteral("FLOOR")},
  {"sfnFloor_Math", QStringLiteral("FLOOR.MATH")},
  {"sfnFloor_Precise", QStringLiteral("FLOOR.PRECISE")},
  {"sfnGCD", QStringLiteral("GCD")},
  {"sfnInt", QStringLiteral("INT")},
  {"sfnIso_Ceiling", QStringLiteral("ISO.CEILING")},
  {"sfnLCM", QStringLiteral("LCM")},
  {"sfnLn", QStringLiteral("LN")},
  {"sfnLog", QStringLiteral("LOG")},
  {"sfnLog10", QStringLiteral("LOG10")},
  {"sfnMDeterm", QStringLiteral("MDETERM")},
  {"sfnMInverse", QStringLiteral("MINVERSE")},
  {"sfnMMult", QStringLiteral("MMULT")},
  {"sfnMod", QStringLiteral("MOD")},
  {"sfnMRound", QStringLiteral("MROUND")},
  {"sfnMultiNomial", QStringLiteral("MULTINOMIAL")},
  {"sfnMUnit", QStringLiteral("MUNIT")},
  {"sfnOdd", QStringLiteral("ODD")},
  {"sfnPi", QStringLiteral("PI")},
  {"sfnPower", QStringLiteral("POWER")},
  {"sfnProduct", QStringLiteral("PRODUCT")},
  {"sfnQuotient", QStringLiteral("QUOTIENT")},
  {"sfnRadians", QStringLiteral("RADIANS")},
  {"sfnRand", QStringLiteral("RAND")},
  {"sfnRandBetween", QStringLiteral("RANDBETWEEN")},
  {"sfnRound", QStringLiteral("ROUND")},
  {"sfnRoundDown", QStringLiteral("ROUNDDOWN")},
  {"sfnRoundUp", QStringLiteral("ROUNDUP")},
  {"sfnRoman", QStringLiteral("ROMAN")},
  {"sfnSec", QStringLiteral("SEC")},
  {"sfnSech", QStringLiteral("SECH")},
  {"sfnSeriesSum", QStringLiteral("SERIESSUM")},
  {"sfnSign", QStringLiteral("SIGN")},
  {"sfnSin", QStringLiteral("SIN")},
  {"sfnSinh", QStringLiteral("SINH")},
  {"sfnSqrt", QStringLiteral("SQRT")},
  {"sfnSqrtPi", QStringLiteral("SQRTPI")},
  {"sfnSubTotal", QStringLiteral("SUBTOTAL")},
  {"sfnSum", QStringLiteral("SUM")},
  {"sfnSumIF", QStringLiteral("SUMIF")},
  {"sfnSumIFS", QStringLiteral("SUMIFS")},
  {"sfnSumProduct", QStringLiteral("SUMPRODUCT")},
  {"sfnSumSQ", QStringLiteral("SUMSQ")},
  {"sfnSumX2MY2", QStringLiteral("SUMX2MY2")},
  {"sfnSumX2PY2", QStringLiteral("SUMX2PY2")},
  {"sfnSumXMY2", QStringLiteral("SUMXMY2")},
  {"sfnTan", QStringLiteral("TAN")},
  {"sfnTanh", QStringLiteral("TANH")},
  {"sfnTrunc", QStringLiteral("TRUNC")},
  {"sfnAveDev", QStringLiteral("AVEDEV")},
  {"sfnAverage", QStringLiteral("AVERAGE")},
  {"sfnAverageA", QStringLiteral("AVERAGEA")},
  {"sfnAverageIF", QStringLiteral("AVERAGEIF")},
  {"sfnAverageIFS", QStringLiteral("AVERAGEIFS")},
  {"sfnBeta_Dist", QStringLiteral("BETA.DIST")},
  {"sfnBeta_Inv", QStringLiteral("BETA.INV")},
  {"sfnBinom_Dist", QStringLiteral("BINOM.DIST")},
  {"sfnBinom_Dist_Range", QStringLiteral("BINOM.DIST.RANGE")},
  {"sfnBinom_Inv", QStringLiteral("BINOM.INV")},
  {"sfnChiSQ_Dist", QStringLiteral("CHISQ.DIST")},
  {"sfnChiSQ_Dist_RT", QStringLiteral("CHISQ.DIST.RT")},
  {"sfnChiSQ_Inv", QStringLiteral("CHISQ.INV")},
  {"sfnChiSQ_Inv_RT", QStringLiteral("CHISQ.INV.RT")},
  {"sfnChiSQ_Test", QStringLiteral("CHISQ.TEST")},
  {"sfnConfidence_Norm", QStringLiteral("CONFIDENCE.NORM")},
  {"sfnConfidence_T", QStringLiteral("CONFIDENCE.T")},
  {"sfnCorrel", QStringLiteral("CORREL")},
  {"sfnCount", QStringLiteral("COUNT")},
  {"sfnCountA", QStringLiteral("COUNTA")},
  {"sfnCountBlank", QStringLiteral("COUNTBLANK")},
  {"sfnCountIF", QStringLiteral("COUNTIF")},
  {"sfnCountIFS", QStringLiteral("COUNTIFS")},
  {"sfnCovariance_P", QStringLiteral("COVARIANCE.P")},
  {"sfnCovariance_S", QStringLiteral("COVARIANCE.S")},
  {"sfnDevSQ", QStringLiteral("DEVSQ")},
  {"sfnExpon_Dist", QStringLiteral("EXPON.DIST")},
  {"sfnF_Dist", QStringLiteral("F.DIST")},
  {"sfnF_Dist_RT", QStringLiteral("F.DIST.RT")},
  {"sfnF_Inv", QStringLiteral("F.INV")},
  {"sfnF_Inv_RT", QStringLiteral("F.INV.RT")},
  {"sfnF_Test", QStringLiteral("F.TEST")},
  {"sfnFisher", QStringLiteral("FISHER")},
  {"sfnFisherInv", QStringLiteral("FISHERINV")},
  {"sfnForecast", QStringLiteral("FORECAST")},
  {"sfnFrequency", QStringLiteral("FREQUENCY")},
  {"sfnGamma", QStringLiteral("GAMMA")},
  {"sfnGamma_Dist", QStringLiteral("GAMMA.DIST")},
  {"sfnGamma_Inv", QStringLiteral("GAMMA.INV")},
  {"sfnGammaLn", QStringLiteral("GAMMALN")},
  {"sfnGammaLn_Precise", QStringLiteral("GAMMALN.PRECISE")},
  {"sfnGauss", QStringLiteral("GAUSS")},
  {"sfnGeomean", QStringLiteral("GEOMEAN")},
  {"sfnGrowth", QStringLiteral("GROWTH")},
  {"sfnHarmean", QStringLiteral("HARMEAN")},
  {"sfnHypgeom_Dist", QStringLiteral("HYPGEOM.DIST")},
  {"sfnIntercept", QStringLiteral("INTERCEPT")},
  {"sfnKurt", QStringLiteral("KURT")},
  {"sfnLarge", QStringLiteral("LARGE")},
  {"sfnLinest", QStringLiteral("LINEST")},
  {"sfnLogest", QStringLiteral("LOGEST")},
  {"sfnLogNorm_Dist", QStringLiteral("LOGNORM.DIST")},
  {"sfnLogNorm_Inv", QStringLiteral("LOGNORM.INV")},
  {"sfnMax", QStringLiteral("MAX")},
  {"sfnMaxA", QStringLiteral("MAXA")},
  {"sfnMedian", QStringLiteral("MEDIAN")},
  {"sfnMin", QStringLiteral("MIN")},
  {"sfnMinA", QStringLiteral("MINA")},
  {"sfnMode_Mult", QStringLiteral("MODE.MULT")},
  {"sfnMode_SNGL", QStringLiteral("MODE.SNGL")},
  {"sfnNegBinom_Dist", QStringLiteral("NEGBINOM.DIST")},
  {"sfnNorm_Dist", QStringLiteral("NORM.DIST")},
  {"sfnNorm_Inv", QStringLiteral("NORM.INV")},
  {"sfnNorm_S_Dist", QStringLiteral("NORM.S.DIST")},
  {"sfnNorm_S_Inv", QStringLiteral("NORM.S.INV")},
  {"sfnPearson", QStringLiteral("PEARSON")},
  {"sfnPercentile_Exc", QStringLiteral("PERCENTILE.EXC")},
  {"sfnPercentile_Inc", QStringLiteral("PERCENTILE.INC")},
  {"sfnPercentRank_Exc", QStringLiteral("PERCENTRANK.EXC")},
  {"sfnPercentRank_Inc", QStringLiteral("PERCENTRANK.INC")},
  {"sfnPermut", QStringLiteral("PERMUT")},
  {"sfnPermutationA", QStringLiteral("PERMUTATIONA")},
  {"sfnPHI", QStringLiteral("PHI")},
  {"sfnPoisson_Dist", QStringLiteral("POISSON.DIST")},
  {"sfnProb", QStringLiteral("PROB")},
  {"sfnQuartile_Exc", QStringLiteral("QUARTILE.EXC")},
  {"sfnQuartile_Inc", QStringLiteral("QUARTILE.INC")},
  {"sfnRank_Avg", QStringLiteral("RANK.AVG")},
  {"sfnRank_Eq", QStringLiteral("RANK.EQ")},
  {"sfnRSQ", QStringLiteral("RSQ")},
  {"sfnSkew", QStringLiteral("SKEW")},
  {"sfnSkew_P", QStringLiteral("SKEW.P")},
  {"sfnSlope", QStringLiteral("SLOPE")},
  {"sfnSmall", QStringLiteral("SMALL")},
  {"sfnStandardize", QStringLiteral("STANDARDIZE")},
  {"sfnStDev_P", QStringLiteral("STDEV.P")},
  {"sfnStDev_S", QStringLiteral("STDEV.S")},
  {"sfnStDevA", QStringLiteral("STDEVA")},
  {"sfnStDevPA", QStringLiteral("STDEVPA")},
  {"sfnSTEYX", QStringLiteral("STEYX")},
  {"sfnT_Dist", QStringLiteral("T.DIST")},
  {"sfnT_Dist_2T", QStringLiteral("T.DIST.2T")},
  {"sfnT_Dist_RT", QStringLiteral("T.DIST.RT")},
  {"sfnT_Inv", QStringLiteral("T.INV")},
  {"sfnT_Inv_2T", QStringLiteral("T.INV.2T")},
  {"sfnT_Test", QStringLiteral("T.TEST")},
  {"sfnTrend", QStringLiteral("TREND")},
  {"sfnTrimMean", QStringLiteral("TRIMMEAN")},
  {"sfnVar_P", QStringLiteral("VAR.P")},
  {"sfnVar_S", QStringLiteral("VAR.S")},
  {"sfnVarA", QStringLiteral("VARA")},
  {"sfnVarPA", QStringLiteral("VARPA")},
  {"sfnWeibull_Dist", QStringLiteral("WEIBULL.DIST")},
  {"sfnZ_Test", QStringLiteral("Z.TEST")},
  {"sfnCell", QStringLiteral("CELL")},
  {"sfnError_Type", QStringLiteral("ERROR.TYPE")},
  {"sfnInfo", QStringLiteral("INFO")},
  {"sfnIsBlank", QStringLiteral("ISBLANK")},
  {"sfnIsErr", QStringLiteral("ISERR")},
  {"sfnIsError", QStringLiteral("ISERROR")},
  {"sfnIsEven", QStringLiteral("ISEVEN")},
  {"sfnIsFormula", QStringLiteral("ISFORMULA")},
  {"sfnIsLogical", QStringLiteral("ISLOGICAL")},
  {"sfnIsNA", QStringLiteral("ISNA")},
  {"sfnIsNonText", QStringLiteral("ISNONTEXT")},
  {"sfnIsNumber", QStringLiteral("ISNUMBER")},
  {"sfnIsOdd", QStringLiteral("ISODD")},
  {"sfnIsRef", QStringLiteral("ISREF")},
  {"sfnIsText", QStringLiteral("ISTEXT")},
  {"sfnN", QStringLiteral("N")},
  {"sfnNA", QStringLiteral("NA")},
  {"sfnSheet", QStringLiteral("SHEET")},
  {"sfnSheets", QStringLiteral("SHEETS")},
  {"sfnType", QStringLiteral("TYPE")},
  {"sfnBetaDist", QStringLiteral("BETADIST")},
  {"sfnBetaInv", QStringLiteral("BETAINV")},
  {"sfnBinomDist", QStringLiteral("BINOMDIST")},
  {"sfnChiDist", QStringLiteral("CHIDIST")},
  {"sfnChiInv", QStringLiteral("CHIINV")},
  {"sfnChiTest", QStringLiteral("CHITEST")},
  {"sfnConfidence", QStringLiteral("CONFIDENCE")},
  {"sfnCovar", QStringLiteral("COVAR")},
  {"sfnCritBinom", QStringLiteral("CRITBINOM")},
  {"sfnExponDist", QStringLiteral("EXPONDIST")},
  {"sfnFDist", QStringLiteral("FDIST")},
  {"sfnFInv", QStringLiteral("FINV")},
  {"sfnFTest", QStringLiteral("FTEST")},
  {"sfnGammaDist", QStringLiteral("GAMMADIST")},
  {"sfnGammaInv", QStringLiteral("GAMMAINV")},
  {"sfnHypgeomDist", QStringLiteral("HYPGEOMDIST")},
  {"sfnLogInv", QStringLiteral("LOGINV")},
  {"sfnLogNormDist", QStringLiteral("LOGNORMDIST")},
  {"sfnMode", QStringLiteral("MODE")},
  {"sfnNegBinomDist", QStringLiteral("NEGBINOMDIST")},
  {"sfnNormDist", QStringLiteral("NORMDIST")},
  {"sfnNormInv", QStringLiteral("NORMINV")},
  {"sfnNormSDist", QStringLiteral("NORMSDIST")},
  {"sfnNormSInv", QStringLiteral("NORMSINV")},
  {"sfnPercentile", QStringLiteral("PERCENTILE")},
  {"sfnPercentRank", QStringLiteral("PERCENTRANK")},
  {"sfnPoisson", QStringLiteral("POISSON")},
  {"sfnQuartile", QStringLiteral("QUARTILE")},
  {"sfnRank", QStringLiteral("RANK")},
  {"sfnStDev", QStringLiteral("STDEV")},
  {"sfnStDevP", QStringLiteral("STDEVP")},
  {"sfnTDist", QStringLiteral("TDIST")},
  {"sfnTInv", QStringLiteral("TINV")},
  {"sfnTTest", QStringLiteral("TTEST")},
  {"sfnVar", QStringLiteral("VAR")},
  {"sfnVarP", QStringLiteral("VARP")},
  {"sfnWeibull", QStringLiteral("WEIBULL")},
  {"sfnZTest", QStringLiteral("ZTEST")},
  {"sfnDate", QStringLiteral("DATE")},
  {"sfnDateValue", QStringLiteral("DATEVALUE")},
  {"sfnDay", QStringLiteral("DAY")},
  {"sfnDays", QStringLiteral("DAYS")},
  {"sfnDays360", QStringLiteral("DAYS360")},
  {"sfnEDate", QStringLiteral("EDATE")},
  {"sfnEOMonth", QStringLiteral("EOMONTH")},
  {"sfnHour", QStringLiteral("HOUR")},
  {"sfnIsoWeekNum", QStringLiteral("ISOWEEKNUM")},
  {"sfnMinute", QStringLiteral("MINUTE")},
  {"sfnMonth", QStringLiteral("MONTH")},
  {"sfnNetworkDays", QStringLiteral("NETWORKDAYS")},
  {"sfnNetworkDays_Intl", QStringLiteral("NETWORKDAYS.INTL")},
  {"sfnNow", QStringLiteral("NOW")},
  {"sfnSecond", QStringLiteral("SECOND")},
  {"sfnTime", QStringLiteral("TIME")},
  {"sfnTimeValue", QStringLiteral("TIMEVALUE")},
  {"sfnToday", QStringLiteral("TODAY")},
  {"sfnWeekDay", QStringLiteral("WEEKDAY")},
  {"sfnWeekNum", QStringLiteral("WEEKNUM")},
  {"sfnWorkDay", QStringLiteral("WORKDAY")},
  {"sfnWorkDay_Intl", QStringLiteral("WORKDAY.INTL")},
  {"sfnYear", QStringLiteral("YEAR")},
  {"sfnYearFrac", QStringLiteral("YEARFRAC")},
  {"sfnAccrInt", QStringLiteral("ACCRINT")},
  {"sfnAccrIntM", QStringLiteral("ACCRINTM")},
  {"sfnAmorDegr", QStringLiteral("AMORDEGRC")},
  {"sfnAmorLinc", QStringLiteral("AMORLINC")},
  {"sfnCoupDayBS", QStringLiteral("COUPDAYBS")},
  {"sfnCoupDays", QStringLiteral("COUPDAYS")},
  {"sfnCoupDaysNC", QStringLiteral("COUPDAYSNC")},
  {"sfnCoupNCD", QStringLiteral("COUPNCD")},
  {"sfnCoupNum", QStringLiteral("COUPNUM")},
  {"sfnCoupPCD", QStringLiteral("COUPPCD")},
  {"sfnCoupIPMT", QStringLiteral("CUMIPMT")},
  {"sfnCoupRINC", QStringLiteral("CUMPRINC")},
  {"sfnDB", QStringLiteral("DB")},
  {"sfnDDB", QStringLiteral("DDB")},
  {"sfnDisc", QStringLiteral("DISC")},
  {"sfnDollarDe", QStringLiteral("DOLLARDE")},
  {"sfnDollarFr", QStringLiteral("DOLLARFR")},
  {"sfnDuration", QStringLiteral("DURATION")},
  {"sfnEffect", QStringLiteral("EFFECT")},
  {"sfnFV", QStringLiteral("FV")},
  {"sfnIPMT", QStringLiteral("IPMT")},
  {"sfnFVSchedule", QStringLiteral("FVSCHEDULE")},
  {"sfnIntRate", QStringLiteral("INTRATE")},
  {"sfnIRR", QStringLiteral("IRR")},
  {"sfnIsPMT", QStringLiteral("ISPMT")},
  {"sfnMDuration", QStringLiteral("MDURATION")},
  {"sfnMIRR", QStringLiteral("MIRR")},
  {"sfnNominal", QStringLiteral("NOMINAL")},
  {"sfnNPer", QStringLiteral("NPER")},
  {"sfnNPV", QStringLiteral("NPV")},
  {"sfnOddFPrice", QStringLiteral("ODDFPRICE")},
  {"sfnOddFYield", QStringLiteral("ODDFYIELD")},
  {"sfnOddLPrice", QStringLiteral("ODDLPRICE")},
  {"sfnOddLYield", QStringLiteral("ODDLYIELD")},
  {"sfnPDuration", QStringLiteral("PDURATION")},
  {"sfnPMT", QStringLiteral("PMT")},
  {"sfnPPMT", QStringLiteral("PPMT")},
  {"sfnPrice", QStringLiteral("PRICE")},
  {"sfnPriceDisc", QStringLiteral("PRICEDISC")},
  {"sfnPriceMat", QStringLiteral("PRICEMAT")},
  {"sfnPV", QStringLiteral("PV")},
  {"sfnRate", QStringLiteral("RATE")},
  {"sfnReceived", QStringLiteral("RECEIVED")},
  {"sfnRRI", QStringLiteral("RRI")},
  {"sfnSLN", QStringLiteral("SLN")},
  {"sfnSYD", QStringLiteral("SYD")},
  {"sfnTBillEq", QStringLiteral("TBILLEQ")},
  {"sfnTBillPrice", QStringLiteral("TBILLPRICE")},
  {"sfnTBillYield", QStringLiteral("TBILLYIELD")},
  {"sfnVDB", QStringLiteral("VDB")},
  {"sfnXIRR", QStringLiteral("XIRR")},
  {"sfnXNPV", QStringLiteral("XNPV")},
  {"sfnYield", QStringLiteral("YIELD")},
  {"sfnYieldDisc", QStringLiteral("YIELDDISC")},
  {"sfnYieldMat", QStringLiteral("YIELDMAT")},
  {"sfnCubeKPIMember", QStringLiteral("CUBEKPIMEMBER")},
  {"sfnCubeMember", QStringLiteral("CUBEMEMBER")},
  {"sfnCubeMemberProperty", QStringLiteral("CUBEMEMBERPROPERTY")},
  {"sfnCubeRankedMember", QStringLiteral("CUBERANKEDMEMBER")},
  {"sfnCubeSet", QStringLiteral("CUBESET")},
  {"sfnCubeSetCount", QStringLiteral("CUBESETCOUNT")},
  {"sfnCubeValue", QStringLiteral("CUBEVALUE")},
  {"sfnDAverage", QStringLiteral("DAVERAGE")},
  {"sfnDCount", QStringLiteral("DCOUNT")},
  {"sfnDCountA", QStringLiteral("DCOUNTA")},
  {"sfnDGet", QStringLiteral("DGET")},
  {"sfnDMax", QStringLiteral("DMAX")},
  {"sfnDMin", QStringLiteral("DMIN")},
  {"sfnDProduct", QStringLiteral("DPRODUCT")},
  {"sfnDStDev", QStringLiteral("DSTDEV")},
  {"sfnDStDevP", QStringLiteral("DSTDEVP")},
  {"sfnDSum", QStringLiteral("DSUM")},
  {"sfnDVar", QStringLiteral("DVAR")},
  {"sfnDVarP", QStringLiteral("DVARP")},
  {"sfnBesselI", QStringLiteral("BESSELI")},
  {"sfnBesselJ", QStringLiteral("BESSELJ")},
  {"sfnBesselK", QStringLiteral("BESSELK")},
  {"sfnBesselY", QStringLiteral("BESSELY")},
  {"sfnBin2Dec", QStringLiteral("BIN2DEC")},
  {"sfnBin2Hex", QStringLiteral("BIN2HEX")},
  {"sfnBin2Oct", QStringLiteral("BIN2OCT")},
  {"sfnBitAnd", QStringLiteral("BITAND")},
  {"sfnBitLShift", QStringLiteral("BITLSHIFT")},
  {"sfnBitOr", QStringLiteral("BITOR")},
  {"sfnBitRShift", QStringLiteral("BITRSHIFT")},
  {"sfnBitXor", QStringLiteral("BITXOR")},
  {"sfnComplex", QStringLiteral("COMPLEX")},
  {"sfnConvert", QStringLiteral("CONVERT")},
  {"sfnDec2Bin", QStringLiteral("DEC2BIN")},
  {"sfnDec2Hex", QStringLiteral("DEC2HEX")},
  {"sfnDec2Oct", QStringLiteral("DEC2OCT")},
  {"sfnDelta", QStringLiteral("DELTA")},
  {"sfnERF", QStringLiteral("ERF")},
  {"sfnERF_Precise", QStringLiteral("ERF.PRECISE")},
  {"sfnERFC", QStringLiteral("ERFC")},
  {"sfnERFC_Precise", QStringLiteral("ERFC.PRECISE")},
  {"sfnGestep", QStringLiteral("GESTEP")},
  {"sfnHex2Bin", QStringLiteral("HEX2BIN")},
  {"sfnHex2Dec", QStringLiteral("HEX2DEC")},
  {"sfnHex2Oct", QStringLiteral("HEX2OCT")},
  {"sfnImAbs", QStringLiteral("IMABS")},
  {"sfnImAginary", QStringLiteral("IMAGINARY")},
  {"sfnImArgument", QStringLiteral("IMARGUMENT")},
  {"sfnImConjugate", QStringLiteral("IMCONJUGATE")},
  {"sfnImCos", QStringLiteral("IMCOS")},
  {"sfnImCosh", QStringLiteral("IMCOSH")},
  {"sfnImCot", QStringLiteral("IMCOT")},
  {"sfnImCsc", QStringLiteral("IMCSC")},
  {"sfnImCsch", QStringLiteral("IMCSCH")},
  {"sfnImDiv", QStringLiteral("IMDIV")},
  {"sfnImExp", QStringLiteral("IMEXP")},
  {"sfnImLn", QStringLiteral("IMLN")},
  {"sfnImLog10", QStringLiteral("IMLOG10")},
  {"sfnImLog2", QStringLiteral("IMLOG2")},
  {"sfnImPower", QStringLiteral("IMPOWER")},
  {"sfnImProduct", QStringLiteral("IMPRODUCT")},
  {"sfnImReal", QStringLiteral("IMREAL")},
  {"sfnImSec", QStringLiteral("IMSEC")},
  {"sfnImSech", QStringLiteral("IMSECH")},
  {"sfnImSin", QStringLiteral("IMSIN")},
  {"sfnImSinh", QStringLiteral("IMSINH")},
  {"sfnImSqrt", QStringLiteral("IMSQRT")},
  {"sfnImSub", QStringLiteral("IMSUB")},
  {"sfnImSum", QStringLiteral("IMSUM")},
  {"sfnImTan", QStringLiteral("IMTAN")},
  {"sfnOct2Bin", QStringLiteral("OCT2BIN")},
  {"sfnOct2Dec", QStringLiteral("OCT2DEC")},
  {"sfnOct2Hex", QStringLiteral("OCT2HEX")},
  {"sfnAnd", QStringLiteral("AND")},
  {"sfnFalse", QStringLiteral("FALSE")},
  {"sfnIF", QStringLiteral("IF")},
  {"sfnIfError", QStringLiteral("IFERROR")},
  {"sfnIfNA", QStringLiteral("IFNA")},
  {"sfnNot", QStringLiteral("NOT")},
  {"sfnOr", QStringLiteral("OR")},
  {"sfnTrue", QStringLiteral("TRUE")},
  {"sfnXor", QStringLiteral("XOR")},
  {"sfnAddress", QStringLiteral("ADDRESS")},
  {"sfnAreas", QStringLiteral("AREAS")},
  {"sfnChoose", QStringLiteral("CHOOSE")},
  {"sfnColumn", QStringLiteral("COLUMN")},
  {"sfnColumns", QStringLiteral("COLUMNS")},
  {"sfnFormulaText", QStringLiteral("FORMULATEXT")},
  {"sfnGetPivotData", QStringLiteral("GETPIVOTDATA")},
  {"sfnHLookup", QStringLiteral("HLOOKUP")},
  {"sfnHyperlink", QStringLiteral("HYPERLINK")},
  {"sfnLookup", QStringLiteral("LOOKUP")},
  {"sfnIndex", QStringLiteral("INDEX")},
  {"sfnIndirect", QStringLiteral("INDIRECT")},
  {"sfnMatch", QStringLiteral("MATCH")},
  {"sfnOffset", QStringLiteral("OFFSET")},
  {"sfnRow", QStringLiteral("ROW")},
  {"sfnRows", QStringLiteral("ROWS")},
  {"sfnRTD", QStringLiteral("RTD")},
  {"sfnTranspose", QStringLiteral("TRANSPOSE")},
  {"sfnVLookup", QStringLiteral("VLOOKUP")},
};

struct TFunctionRow {
  int Text;  // index into GFunctionTexts
  ThxSpreadSheetFunctionType Type;
  int ParamCount;  // -1: no parameter information
  ThxSpreadSheetFunctionParamKind Params[6];
  ThxSpreadSheetFunctionResultKind Result;
  int Token;
  int Prefix;
  bool Containers;
};

const TFunctionRow GFunctionRows[] = {
  {116, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 269, 0, true},  // AVEDEV
  {117, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 5, 0, true},  // AVERAGE
  {118, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 361, 0, true},  // AVERAGEA
  {119, ftStatistical, 3, {fpkArray, fpkValue, fpkNonRequiredArray}, frkNonArrayValue, 255, 0, false},  // AVERAGEIF
  {120, ftStatistical, 4, {fpkArray, fpkArray, fpkValue, fpkNonRequiredUnlimited}, frkNonArrayValue, 255, 0, false},  // AVERAGEIFS
  {121, ftStatistical, 6, {fpkValue, fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 255, 1, true},  // BETA.DIST
  {122, ftStatistical, 5, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 255, 1, true},  // BETA.INV
  {123, ftStatistical, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // BINOM.DIST
  {124, ftStatistical, 4, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 255, 1, true},  // BINOM.DIST.RANGE
  {125, ftStatistical, -1, {}, frkValue, 255, 1, true},  // BINOM.INV
  {126, ftStatistical, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // CHISQ.DIST
  {127, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // CHISQ.DIST.RT
  {128, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // CHISQ.INV
  {129, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // CHISQ.INV.RT
  {130, ftStatistical, -1, {}, frkValue, 255, 1, true},  // CHISQ.TEST
  {131, ftStatistical, -1, {}, frkValue, 255, 1, true},  // CONFIDENCE.NORM
  {132, ftStatistical, -1, {}, frkValue, 255, 1, true},  // CONFIDENCE.T
  {133, ftStatistical, 2, {fpkArray, fpkArray}, frkNonArrayValue, 307, 0, false},  // CORREL
  {139, ftStatistical, 2, {fpkArray, fpkArray}, frkNonArrayValue, 255, 1, false},  // COVARIANCE.P
  {140, ftStatistical, 2, {fpkArray, fpkArray}, frkNonArrayValue, 255, 1, false},  // COVARIANCE.S
  {134, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 0, 0, true},  // COUNT
  {135, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 169, 0, true},  // COUNTA
  {136, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 347, 0, true},  // COUNTBLANK
  {137, ftStatistical, 2, {fpkArray, fpkValue}, frkNonArrayValue, 346, 0, false},  // COUNTIF
  {138, ftStatistical, 3, {fpkArray, fpkValue, fpkNonRequiredUnlimited}, frkNonArrayValue, 255, 0, false},  // COUNTIFS
  {141, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 318, 0, true},  // DEVSQ
  {142, ftStatistical, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // EXPON.DIST
  {143, ftStatistical, -1, {}, frkValue, 255, 1, true},  // F.DIST
  {144, ftStatistical, -1, {}, frkValue, 255, 1, true},  // F.DIST.RT
  {145, ftStatistical, -1, {}, frkValue, 255, 1, true},  // F.INV
  {146, ftStatistical, -1, {}, frkValue, 255, 1, true},  // F.INV.RT
  {147, ftStatistical, -1, {}, frkValue, 255, 1, true},  // F.TEST
  {148, ftStatistical, -1, {}, frkValue, 283, 0, true},  // FISHER
  {149, ftStatistical, -1, {}, frkValue, 284, 0, true},  // FISHERINV
  {150, ftStatistical, 3, {fpkValue, fpkArray, fpkArray}, frkValue, 309, 0, false},  // FORECAST
  {151, ftStatistical, -1, {}, frkValue, 252, 0, true},  // FREQUENCY
  {152, ftStatistical, 1, {fpkValue}, frkValue, 255, 1, true},  // GAMMA
  {153, ftStatistical, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // GAMMA.DIST
  {154, ftStatistical, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // GAMMA.INV
  {155, ftStatistical, 1, {fpkValue}, frkValue, 271, 0, true},  // GAMMALN
  {156, ftStatistical, 1, {fpkValue}, frkValue, 255, 1, true},  // GAMMALN.PRECISE
  {157, ftStatistical, 1, {fpkValue}, frkValue, 255, 1, true},  // GAUSS
  {158, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 319, 0, true},  // GEOMEAN
  {159, ftStatistical, -1, {}, frkValue, 52, 0, true},  // GROWTH
  {160, ftStatistical, -1, {}, frkValue, 320, 0, true},  // HARMEAN
  {161, ftStatistical, 5, {fpkValue, fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // HYPGEOM.DIST
  {162, ftStatistical, 2, {fpkArray, fpkArray}, frkNonArrayValue, 311, 0, false},  // INTERCEPT
  {163, ftStatistical, -1, {}, frkValue, 322, 0, true},  // KURT
  {164, ftStatistical, 2, {fpkArray, fpkValue}, frkValue, 325, 0, false},  // LARGE
  {165, ftStatistical, -1, {}, frkValue, 49, 0, true},  // LINEST
  {166, ftStatistical, -1, {}, frkValue, 51, 0, true},  // LOGEST
  {167, ftStatistical, -1, {}, frkValue, 255, 1, true},  // LOGNORM.DIST
  {168, ftStatistical, -1, {}, frkValue, 255, 1, true},  // LOGNORM.INV
  {169, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 7, 0, true},  // MAX
  {170, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 362, 0, true},  // MAXA
  {171, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 227, 0, true},  // MEDIAN
  {172, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 6, 0, true},  // MIN
  {173, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 363, 0, true},  // MINA
  {174, ftStatistical, 1, {fpkUnlimited}, frkArray, 255, 1, false},  // MODE.MULT
  {175, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 255, 1, true},  // MODE.SNGL
  {176, ftStatistical, -1, {}, frkValue, 255, 1, true},  // NEGBINOM.DIST
  {177, ftStatistical, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // NORM.DIST
  {178, ftStatistical, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // NORM.INV
  {179, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // NORM.S.DIST
  {180, ftStatistical, 1, {fpkValue}, frkValue, 255, 1, true},  // NORM.S.INV
  {181, ftStatistical, 2, {fpkArray, fpkArray}, frkNonArrayValue, 312, 0, false},  // PEARSON
  {182, ftStatistical, 2, {fpkArray, fpkValue}, frkValue, 255, 1, false},  // PERCENTILE.EXC
  {183, ftStatistical, 2, {fpkArray, fpkValue}, frkValue, 255, 1, false},  // PERCENTILE.INC
  {184, ftStatistical, -1, {}, frkValue, 255, 1, true},  // PERCENTRANK.EXC
  {185, ftStatistical, -1, {}, frkValue, 255, 1, true},  // PERCENTRANK.INC
  {186, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 299, 0, true},  // PERMUT
  {187, ftStatistical, -1, {}, frkValue, 255, 1, true},  // PERMUTATIONA
  {188, ftStatistical, -1, {}, frkValue, 255, 1, true},  // PHI
  {189, ftStatistical, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // POISSON.DIST
  {190, ftStatistical, -1, {}, frkValue, 317, 0, true},  // PROB
  {191, ftStatistical, 2, {fpkArray, fpkValue}, frkValue, 255, 1, false},  // QUARTILE.EXC
  {192, ftStatistical, 2, {fpkArray, fpkValue}, frkValue, 255, 1, false},  // QUARTILE.INC
  {193, ftStatistical, 3, {fpkValue, fpkArray, fpkNonRequiredValue}, frkValue, 255, 1, false},  // RANK.AVG
  {194, ftStatistical, 3, {fpkValue, fpkArray, fpkNonRequiredValue}, frkValue, 255, 1, false},  // RANK.EQ
  {195, ftStatistical, 2, {fpkArray, fpkArray}, frkNonArrayValue, 313, 0, false},  // RSQ
  {196, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 323, 0, true},  // SKEW
  {197, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 255, 1, true},  // SKEW.P
  {198, ftStatistical, 2, {fpkArray, fpkArray}, frkNonArrayValue, 315, 0, false},  // SLOPE
  {199, ftStatistical, 2, {fpkArray, fpkValue}, frkValue, 326, 0, false},  // SMALL
  {200, ftStatistical, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 297, 0, true},  // STANDARDIZE
  {201, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 255, 1, true},  // STDEV.P
  {202, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 255, 1, true},  // STDEV.S
  {203, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 366, 0, true},  // STDEVA
  {204, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 364, 0, true},  // STDEVPA
  {205, ftStatistical, 2, {fpkArray, fpkArray}, frkNonArrayValue, 314, 0, false},  // STEYX
  {206, ftStatistical, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // T.DIST
  {207, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // T.DIST.2T
  {208, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // T.DIST.RT
  {209, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // T.INV
  {210, ftStatistical, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // T.INV.2T
  {211, ftStatistical, -1, {}, frkValue, 255, 1, true},  // T.TEST
  {212, ftStatistical, -1, {}, frkValue, 50, 0, true},  // TREND
  {213, ftStatistical, -1, {}, frkValue, 331, 0, true},  // TRIMMEAN
  {214, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 255, 1, true},  // VAR.P
  {215, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 255, 1, true},  // VAR.S
  {216, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 367, 0, true},  // VARA
  {217, ftStatistical, 1, {fpkUnlimited}, frkNonArrayValue, 365, 0, true},  // VARPA
  {218, ftStatistical, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // WEIBULL.DIST
  {219, ftStatistical, -1, {}, frkValue, 255, 1, true},  // Z.TEST
  {37, ftMath, 1, {fpkValue}, frkValue, 24, 0, true},  // ABS
  {38, ftMath, 1, {fpkValue}, frkValue, 99, 0, true},  // ACOS
  {39, ftMath, 1, {fpkValue}, frkValue, 233, 0, true},  // ACOSH
  {40, ftMath, 1, {fpkValue}, frkValue, 255, 1, true},  // ACOT
  {41, ftMath, 1, {fpkValue}, frkValue, 255, 1, true},  // ACOTH
  {42, ftMath, -1, {}, frkValue, 255, 1, true},  // AGGREGATE
  {43, ftMath, -1, {}, frkValue, 255, 0, true},  // ARABIC
  {44, ftMath, 1, {fpkValue}, frkValue, 98, 0, true},  // ASIN
  {45, ftMath, 1, {fpkValue}, frkValue, 232, 0, true},  // ASINH
  {46, ftMath, 1, {fpkValue}, frkValue, 18, 0, true},  // ATAN
  {47, ftMath, 2, {fpkValue, fpkValue}, frkValue, 97, 0, true},  // ATAN2
  {48, ftMath, 1, {fpkValue}, frkValue, 234, 0, true},  // ATANH
  {49, ftMath, 3, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 255, 1, true},  // BASE
  {50, ftMath, 2, {fpkValue, fpkValue}, frkValue, 288, 0, true},  // CEILING
  {51, ftMath, 3, {fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 255, 1, true},  // CEILING.MATH
  {52, ftMath, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 255, 1, true},  // CEILING.PRECISE
  {55, ftMath, 2, {fpkValue, fpkValue}, frkValue, 276, 0, true},  // COMBIN
  {56, ftMath, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // COMBINA
  {53, ftMath, 1, {fpkValue}, frkValue, 16, 0, true},  // COS
  {54, ftMath, 1, {fpkValue}, frkValue, 230, 0, true},  // COSH
  {57, ftMath, 1, {fpkValue}, frkValue, 255, 1, true},  // COT
  {58, ftMath, 1, {fpkValue}, frkValue, 255, 1, true},  // COTH
  {59, ftMath, 1, {fpkValue}, frkValue, 255, 1, true},  // CSC
  {60, ftMath, 1, {fpkValue}, frkValue, 255, 1, true},  // CSCH
  {61, ftMath, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // DECIMAL
  {62, ftMath, 1, {fpkValue}, frkValue, 343, 0, true},  // DEGREES
  {64, ftMath, 1, {fpkValue}, frkValue, 21, 0, true},  // EXP
  {63, ftMath, 1, {fpkValue}, frkValue, 279, 0, true},  // EVEN
  {65, ftMath, 1, {fpkValue}, frkValue, 184, 0, true},  // FACT
  {66, ftMath, 1, {fpkValue}, frkValue, 255, 0, true},  // FACTDOUBLE
  {67, ftMath, 2, {fpkValue, fpkValue}, frkValue, 285, 0, true},  // FLOOR
  {68, ftMath, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 255, 1, true},  // FLOOR.MATH
  {69, ftMath, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 255, 1, true},  // FLOOR.PRECISE
  {70, ftMath, -1, {}, frkValue, 255, 0, true},  // GCD
  {71, ftMath, 1, {fpkValue}, frkValue, 25, 0, true},  // INT
  {72, ftMath, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 255, 0, true},  // ISO.CEILING
  {73, ftMath, -1, {}, frkValue, 255, 0, true},  // LCM
  {74, ftMath, 1, {fpkValue}, frkValue, 22, 0, true},  // LN
  {75, ftMath, 1, {fpkValue}, frkValue, 109, 0, true},  // LOG
  {76, ftMath, 1, {fpkValue}, frkValue, 23, 0, true},  // LOG10
  {77, ftMath, -1, {}, frkValue, 163, 0, false},  // MDETERM
  {78, ftMath, -1, {}, frkValue, 164, 0, false},  // MINVERSE
  {79, ftMath, 2, {fpkArray, fpkArray}, frkArray, 165, 0, false},  // MMULT
  {80, ftMath, 2, {fpkValue, fpkValue}, frkValue, 39, 0, true},  // MOD
  {81, ftMath, 2, {fpkValue, fpkValue}, frkValue, 255, 0, true},  // MROUND
  {82, ftMath, -1, {}, frkValue, 255, 0, true},  // MULTINOMIAL
  {83, ftMath, -1, {}, frkValue, 255, 1, true},  // MUNIT
  {84, ftMath, 1, {fpkValue}, frkValue, 298, 0, true},  // ODD
  {85, ftMath, 0, {}, frkValue, 19, 0, true},  // PI
  {86, ftMath, 2, {fpkValue, fpkValue}, frkValue, 337, 0, true},  // POWER
  {87, ftMath, 1, {fpkUnlimited}, frkNonArrayValue, 183, 0, true},  // PRODUCT
  {88, ftMath, 2, {fpkValue, fpkValue}, frkValue, 255, 0, true},  // QUOTIENT
  {89, ftMath, 1, {fpkValue}, frkValue, 342, 0, true},  // RADIANS
  {90, ftMath, 0, {}, frkValue, 63, 0, true},  // RAND
  {91, ftMath, 2, {fpkValue, fpkValue}, frkValue, 255, 0, true},  // RANDBETWEEN
  {92, ftMath, 2, {fpkValue, fpkValue}, frkValue, 27, 0, true},  // ROUND
  {93, ftMath, 2, {fpkValue, fpkValue}, frkValue, 213, 0, true},  // ROUNDDOWN
  {94, ftMath, 2, {fpkValue, fpkValue}, frkValue, 212, 0, true},  // ROUNDUP
  {95, ftMath, -1, {}, frkValue, 354, 0, true},  // ROMAN
  {96, ftMath, 1, {fpkValue}, frkValue, 255, 1, true},  // SEC
  {97, ftMath, 1, {fpkValue}, frkValue, 255, 1, true},  // SECH
  {98, ftMath, -1, {}, frkValue, 255, 0, true},  // SERIESSUM
  {99, ftMath, 1, {fpkValue}, frkValue, 26, 0, true},  // SIGN
  {100, ftMath, 1, {fpkValue}, frkValue, 15, 0, true},  // SIN
  {101, ftMath, 1, {fpkValue}, frkValue, 229, 0, true},  // SINH
  {102, ftMath, 1, {fpkValue}, frkValue, 20, 0, true},  // SQRT
  {103, ftMath, 1, {fpkValue}, frkValue, 255, 0, true},  // SQRTPI
  {104, ftMath, 2, {fpkValue, fpkUnlimited}, frkValue, 344, 0, true},  // SUBTOTAL
  {105, ftMath, 1, {fpkUnlimited}, frkNonArrayValue, 4, 0, true},  // SUM
  {106, ftMath, 3, {fpkArray, fpkValue, fpkNonRequiredArray}, frkNonArrayValue, 345, 0, false},  // SUMIF
  {107, ftMath, 4, {fpkArray, fpkArray, fpkValue, fpkNonRequiredUnlimited}, frkNonArrayValue, 255, 0, false},  // SUMIFS
  {108, ftMath, 1, {fpkUnlimited}, frkNonArrayValue, 228, 0, true},  // SUMPRODUCT
  {109, ftMath, 1, {fpkUnlimited}, frkNonArrayValue, 321, 0, true},  // SUMSQ
  {110, ftMath, 2, {fpkArray, fpkArray}, frkNonArrayValue, 304, 0, false},  // SUMX2MY2
  {111, ftMath, 2, {fpkArray, fpkArray}, frkNonArrayValue, 305, 0, false},  // SUMX2PY2
  {112, ftMath, 2, {fpkArray, fpkArray}, frkNonArrayValue, 303, 0, false},  // SUMXMY2
  {113, ftMath, 1, {fpkValue}, frkValue, 17, 0, true},  // TAN
  {114, ftMath, 1, {fpkValue}, frkValue, 231, 0, true},  // TANH
  {115, ftMath, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 197, 0, true},  // TRUNC
  {240, ftCompatibility, 5, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 270, 0, true},  // BETADIST
  {241, ftCompatibility, 5, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 272, 0, true},  // BETAINV
  {242, ftCompatibility, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 273, 0, true},  // BINOMDIST
  {243, ftCompatibility, 2, {fpkValue, fpkValue}, frkValue, 274, 0, true},  // CHIDIST
  {244, ftCompatibility, 2, {fpkValue, fpkValue}, frkValue, 275, 0, true},  // CHIINV
  {245, ftCompatibility, -1, {}, frkValue, 306, 0, true},  // CHITEST
  {247, ftCompatibility, 2, {fpkArray, fpkArray}, frkNonArrayValue, 308, 0, false},  // COVAR
  {248, ftCompatibility, -1, {}, frkValue, 278, 0, true},  // CRITBINOM
  {249, ftCompatibility, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 280, 0, true},  // EXPONDIST
  {250, ftCompatibility, -1, {}, frkValue, 281, 0, true},  // FDIST
  {251, ftCompatibility, -1, {}, frkValue, 282, 0, true},  // FINV
  {252, ftCompatibility, -1, {}, frkValue, 310, 0, true},  // FTEST
  {253, ftCompatibility, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 286, 0, true},  // GAMMADIST
  {254, ftCompatibility, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 287, 0, true},  // GAMMAINV
  {255, ftCompatibility, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 289, 0, true},  // HYPGEOMDIST
  {256, ftCompatibility, -1, {}, frkValue, 291, 0, true},  // LOGINV
  {257, ftCompatibility, -1, {}, frkValue, 290, 0, true},  // LOGNORMDIST
  {258, ftCompatibility, -1, {}, frkValue, 330, 0, true},  // MODE
  {259, ftCompatibility, -1, {}, frkValue, 292, 0, true},  // NEGBINOMDIST
  {260, ftCompatibility, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 293, 0, true},  // NORMDIST
  {261, ftCompatibility, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 295, 0, true},  // NORMINV
  {262, ftCompatibility, 1, {fpkValue}, frkValue, 294, 0, true},  // NORMSDIST
  {263, ftCompatibility, 1, {fpkValue}, frkValue, 296, 0, true},  // NORMSINV
  {264, ftCompatibility, 2, {fpkArray, fpkValue}, frkValue, 328, 0, false},  // PERCENTILE
  {265, ftCompatibility, -1, {}, frkValue, 329, 0, true},  // PERCENTRANK
  {266, ftCompatibility, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 300, 0, true},  // POISSON
  {267, ftCompatibility, 2, {fpkArray, fpkValue}, frkValue, 327, 0, false},  // QUARTILE
  {268, ftCompatibility, 3, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 216, 0, true},  // RANK
  {269, ftCompatibility, 1, {fpkUnlimited}, frkNonArrayValue, 12, 0, true},  // STDEV
  {270, ftCompatibility, 1, {fpkUnlimited}, frkNonArrayValue, 193, 0, true},  // STDEVP
  {271, ftCompatibility, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 301, 0, true},  // TDIST
  {272, ftCompatibility, 2, {fpkValue, fpkValue}, frkValue, 332, 0, true},  // TINV
  {273, ftCompatibility, -1, {}, frkValue, 316, 0, true},  // TTEST
  {274, ftCompatibility, 1, {fpkUnlimited}, frkNonArrayValue, 46, 0, true},  // VAR
  {275, ftCompatibility, 1, {fpkUnlimited}, frkNonArrayValue, 194, 0, true},  // VARP
  {276, ftCompatibility, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 302, 0, true},  // WEIBULL
  {277, ftCompatibility, -1, {}, frkValue, 324, 0, true},  // ZTEST
  {278, ftDateTime, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 65, 0, true},  // DATE
  {279, ftDateTime, 1, {fpkValue}, frkValue, 140, 0, true},  // DATEVALUE
  {280, ftDateTime, 1, {fpkValue}, frkValue, 67, 0, true},  // DAY
  {281, ftDateTime, 2, {fpkValue, fpkValue}, frkValue, 255, 1, true},  // DAYS
  {282, ftDateTime, 3, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 220, 0, true},  // DAYS360
  {283, ftDateTime, 2, {fpkValue, fpkValue}, frkValue, 255, 0, true},  // EDATE
  {284, ftDateTime, 2, {fpkValue, fpkValue}, frkValue, 255, 0, true},  // EOMONTH
  {285, ftDateTime, 1, {fpkValue}, frkValue, 71, 0, true},  // HOUR
  {286, ftDateTime, 1, {fpkValue}, frkValue, 255, 1, true},  // ISOWEEKNUM
  {287, ftDateTime, 1, {fpkValue}, frkValue, 72, 0, true},  // MINUTE
  {288, ftDateTime, 1, {fpkValue}, frkValue, 68, 0, true},  // MONTH
  {289, ftDateTime, 3, {fpkValue, fpkValue, fpkNonRequiredArray}, frkValue, 255, 0, true},  // NETWORKDAYS
  {290, ftDateTime, 4, {fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredArray}, frkValue, 255, 0, true},  // NETWORKDAYS.INTL
  {291, ftDateTime, 0, {}, frkValue, 74, 0, true},  // NOW
  {292, ftDateTime, 1, {fpkValue}, frkValue, 73, 0, true},  // SECOND
  {293, ftDateTime, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 66, 0, true},  // TIME
  {294, ftDateTime, 1, {fpkValue}, frkValue, 141, 0, true},  // TIMEVALUE
  {295, ftDateTime, 0, {}, frkValue, 221, 0, true},  // TODAY
  {296, ftDateTime, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 70, 0, true},  // WEEKDAY
  {297, ftDateTime, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 255, 0, true},  // WEEKNUM
  {298, ftDateTime, 3, {fpkValue, fpkValue, fpkNonRequiredArray}, frkValue, 255, 0, true},  // WORKDAY
  {299, ftDateTime, 4, {fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredArray}, frkValue, 255, 0, true},  // WORKDAY.INTL
  {300, ftDateTime, 1, {fpkValue}, frkValue, 69, 0, true},  // YEAR
  {301, ftDateTime, 3, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 255, 0, true},  // YEARFRAC
  {302, ftFinancial, -1, {}, frkValue, 255, 0, true},  // ACCRINT
  {303, ftFinancial, -1, {}, frkValue, 255, 0, true},  // ACCRINTM
  {304, ftFinancial, -1, {}, frkValue, 255, 0, true},  // AMORDEGRC
  {305, ftFinancial, -1, {}, frkValue, 255, 0, true},  // AMORLINC
  {306, ftFinancial, -1, {}, frkValue, 255, 0, true},  // COUPDAYBS
  {307, ftFinancial, -1, {}, frkValue, 255, 0, true},  // COUPDAYS
  {308, ftFinancial, -1, {}, frkValue, 255, 0, true},  // COUPDAYSNC
  {309, ftFinancial, -1, {}, frkValue, 255, 0, true},  // COUPNCD
  {310, ftFinancial, -1, {}, frkValue, 255, 0, true},  // COUPNUM
  {311, ftFinancial, -1, {}, frkValue, 255, 0, true},  // COUPPCD
  {312, ftFinancial, -1, {}, frkValue, 255, 0, true},  // CUMIPMT
  {313, ftFinancial, -1, {}, frkValue, 255, 0, true},  // CUMPRINC
  {314, ftFinancial, -1, {}, frkValue, 247, 0, true},  // DB
  {315, ftFinancial, -1, {}, frkValue, 144, 0, true},  // DDB
  {316, ftFinancial, -1, {}, frkValue, 255, 0, true},  // DISC
  {317, ftFinancial, -1, {}, frkValue, 255, 0, true},  // DOLLARDE
  {318, ftFinancial, -1, {}, frkValue, 255, 0, true},  // DOLLARFR
  {319, ftFinancial, -1, {}, frkValue, 255, 0, true},  // DURATION
  {320, ftFinancial, -1, {}, frkValue, 255, 0, true},  // EFFECT
  {321, ftFinancial, 5, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 57, 0, true},  // FV
  {323, ftFinancial, -1, {}, frkValue, 255, 0, true},  // FVSCHEDULE
  {324, ftFinancial, -1, {}, frkValue, 255, 0, true},  // INTRATE
  {322, ftFinancial, 6, {fpkValue, fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 167, 0, true},  // IPMT
  {325, ftFinancial, -1, {}, frkValue, 62, 0, true},  // IRR
  {326, ftFinancial, -1, {}, frkValue, 350, 0, true},  // ISPMT
  {327, ftFinancial, -1, {}, frkValue, 255, 0, true},  // MDURATION
  {328, ftFinancial, -1, {}, frkValue, 61, 0, true},  // MIRR
  {329, ftFinancial, -1, {}, frkValue, 255, 0, true},  // NOMINAL
  {330, ftFinancial, 5, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 58, 0, true},  // NPER
  {331, ftFinancial, 2, {fpkValue, fpkUnlimited}, frkValue, 11, 0, true},  // NPV
  {332, ftFinancial, -1, {}, frkValue, 255, 0, true},  // ODDFPRICE
  {333, ftFinancial, -1, {}, frkValue, 255, 0, true},  // ODDFYIELD
  {334, ftFinancial, -1, {}, frkValue, 255, 0, true},  // ODDLPRICE
  {335, ftFinancial, -1, {}, frkValue, 255, 0, true},  // ODDLYIELD
  {336, ftFinancial, -1, {}, frkValue, 255, 1, true},  // PDURATION
  {337, ftFinancial, 5, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 59, 0, true},  // PMT
  {338, ftFinancial, 6, {fpkValue, fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 168, 0, true},  // PPMT
  {339, ftFinancial, -1, {}, frkValue, 255, 0, true},  // PRICE
  {340, ftFinancial, -1, {}, frkValue, 255, 0, true},  // PRICEDISC
  {341, ftFinancial, -1, {}, frkValue, 255, 0, true},  // PRICEMAT
  {342, ftFinancial, 5, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 56, 0, true},  // PV
  {343, ftFinancial, -1, {}, frkValue, 60, 0, true},  // RATE
  {344, ftFinancial, -1, {}, frkValue, 255, 0, true},  // RECEIVED
  {345, ftFinancial, -1, {}, frkValue, 255, 1, true},  // RRI
  {346, ftFinancial, -1, {}, frkValue, 142, 0, true},  // SLN
  {347, ftFinancial, -1, {}, frkValue, 143, 0, true},  // SYD
  {348, ftFinancial, -1, {}, frkValue, 255, 0, true},  // TBILLEQ
  {349, ftFinancial, -1, {}, frkValue, 255, 0, true},  // TBILLPRICE
  {350, ftFinancial, -1, {}, frkValue, 255, 0, true},  // TBILLYIELD
  {351, ftFinancial, -1, {}, frkValue, 222, 0, true},  // VDB
  {352, ftFinancial, -1, {}, frkValue, 255, 0, true},  // XIRR
  {353, ftFinancial, -1, {}, frkValue, 255, 0, true},  // XNPV
  {354, ftFinancial, -1, {}, frkValue, 255, 0, true},  // YIELD
  {355, ftFinancial, -1, {}, frkValue, 255, 0, true},  // YIELDDISC
  {356, ftFinancial, -1, {}, frkValue, 255, 0, true},  // YIELDMAT
  {220, ftInformation, -1, {}, frkValue, 125, 0, true},  // CELL
  {221, ftInformation, -1, {}, frkValue, 261, 0, true},  // ERROR.TYPE
  {222, ftInformation, -1, {}, frkValue, 244, 0, true},  // INFO
  {223, ftInformation, 1, {fpkValue}, frkValue, 129, 0, true},  // ISBLANK
  {224, ftInformation, 1, {fpkValue}, frkValue, 126, 0, true},  // ISERR
  {225, ftInformation, 1, {fpkValue}, frkValue, 3, 0, true},  // ISERROR
  {226, ftInformation, 1, {fpkValue}, frkValue, 255, 0, true},  // ISEVEN
  {227, ftInformation, -1, {}, frkValue, 255, 0, true},  // ISFORMULA
  {228, ftInformation, 1, {fpkValue}, frkValue, 198, 0, true},  // ISLOGICAL
  {229, ftInformation, 1, {fpkValue}, frkValue, 2, 0, true},  // ISNA
  {230, ftInformation, 1, {fpkValue}, frkValue, 190, 0, true},  // ISNONTEXT
  {231, ftInformation, 1, {fpkValue}, frkValue, 128, 0, true},  // ISNUMBER
  {232, ftInformation, 1, {fpkValue}, frkValue, 255, 0, true},  // ISODD
  {233, ftInformation, 1, {fpkValue}, frkValue, 105, 0, true},  // ISREF
  {234, ftInformation, 1, {fpkValue}, frkValue, 127, 0, true},  // ISTEXT
  {235, ftInformation, 1, {fpkValue}, frkValue, 131, 0, true},  // N
  {236, ftInformation, 0, {}, frkValue, 10, 0, true},  // NA
  {237, ftInformation, -1, {}, frkValue, 255, 1, true},  // SHEET
  {238, ftInformation, -1, {}, frkValue, 255, 1, true},  // SHEETS
  {239, ftInformation, -1, {}, frkValue, 86, 0, true},  // TYPE
  {430, ftLogical, 1, {fpkUnlimited}, frkValue, 36, 0, true},  // AND
  {431, ftLogical, 0, {}, frkValue, 35, 0, true},  // FALSE
  {432, ftLogical, 3, {fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkParamValue, 1, 0, true},  // IF
  {433, ftLogical, 2, {fpkValue, fpkValue}, frkParamValue, 255, 0, true},  // IFERROR
  {434, ftLogical, 2, {fpkValue, fpkValue}, frkParamValue, 255, 1, true},  // IFNA
  {435, ftLogical, 1, {fpkValue}, frkValue, 38, 0, true},  // NOT
  {436, ftLogical, 1, {fpkUnlimited}, frkValue, 37, 0, true},  // OR
  {437, ftLogical, 0, {}, frkValue, 34, 0, true},  // TRUE
  {438, ftLogical, 1, {fpkUnlimited}, frkValue, 255, 1, true},  // XOR
  {439, ftLookupAndReference, 5, {fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 219, 0, false},  // ADDRESS
  {440, ftLookupAndReference, 1, {fpkArray}, frkValue, 75, 0, false},  // AREAS
  {441, ftLookupAndReference, 2, {fpkValue, fpkUnlimited}, frkParamValue, 100, 0, true},  // CHOOSE
  {442, ftLookupAndReference, 1, {fpkNonRequiredValue}, frkValue, 9, 0, false},  // COLUMN
  {443, ftLookupAndReference, 1, {fpkArray}, frkValue, 77, 0, false},  // COLUMNS
  {444, ftLookupAndReference, 1, {fpkValue}, frkValue, 255, 1, false},  // FORMULATEXT
  {445, ftLookupAndReference, -1, {}, frkValue, 358, 0, true},  // GETPIVOTDATA
  {446, ftLookupAndReference, 4, {fpkValue, fpkArray, fpkValue, fpkNonRequiredValue}, frkValue, 101, 0, false},  // HLOOKUP
  {447, ftLookupAndReference, -1, {}, frkValue, 359, 0, true},  // HYPERLINK
  {448, ftLookupAndReference, 3, {fpkValue, fpkArray, fpkNonRequiredArray}, frkValue, 28, 0, false},  // LOOKUP
  {449, ftLookupAndReference, 4, {fpkArray, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 29, 0, false},  // INDEX
  {450, ftLookupAndReference, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 148, 0, false},  // INDIRECT
  {451, ftLookupAndReference, 3, {fpkValue, fpkArray, fpkNonRequiredValue}, frkValue, 64, 0, false},  // MATCH
  {452, ftLookupAndReference, 5, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkArray, 78, 0, false},  // OFFSET
  {453, ftLookupAndReference, 1, {fpkNonRequiredValue}, frkValue, 8, 0, false},  // ROW
  {454, ftLookupAndReference, 1, {fpkArray}, frkValue, 76, 0, false},  // ROWS
  {455, ftLookupAndReference, -1, {}, frkValue, 379, 0, true},  // RTD
  {456, ftLookupAndReference, 1, {fpkArray}, frkArray, 83, 0, false},  // TRANSPOSE
  {457, ftLookupAndReference, 4, {fpkValue, fpkArray, fpkValue, fpkNonRequiredValue}, frkValue, 102, 0, false},  // VLOOKUP
  {357, ftCube, -1, {}, frkValue, 255, 0, true},  // CUBEKPIMEMBER
  {358, ftCube, -1, {}, frkValue, 255, 0, true},  // CUBEMEMBER
  {359, ftCube, -1, {}, frkValue, 255, 0, true},  // CUBEMEMBERPROPERTY
  {360, ftCube, -1, {}, frkValue, 255, 0, true},  // CUBERANKEDMEMBER
  {361, ftCube, -1, {}, frkValue, 255, 0, true},  // CUBESET
  {362, ftCube, -1, {}, frkValue, 255, 0, true},  // CUBESETCOUNT
  {363, ftCube, -1, {}, frkValue, 255, 0, true},  // CUBEVALUE
  {364, ftDatabase, -1, {}, frkValue, 42, 0, true},  // DAVERAGE
  {365, ftDatabase, -1, {}, frkValue, 40, 0, true},  // DCOUNT
  {366, ftDatabase, -1, {}, frkValue, 199, 0, true},  // DCOUNTA
  {367, ftDatabase, -1, {}, frkValue, 235, 0, true},  // DGET
  {368, ftDatabase, -1, {}, frkValue, 44, 0, true},  // DMAX
  {369, ftDatabase, -1, {}, frkValue, 43, 0, true},  // DMIN
  {370, ftDatabase, -1, {}, frkValue, 189, 0, true},  // DPRODUCT
  {371, ftDatabase, -1, {}, frkValue, 45, 0, true},  // DSTDEV
  {372, ftDatabase, -1, {}, frkValue, 195, 0, true},  // DSTDEVP
  {373, ftDatabase, -1, {}, frkValue, 41, 0, true},  // DSUM
  {374, ftDatabase, -1, {}, frkValue, 47, 0, true},  // DVAR
  {375, ftDatabase, -1, {}, frkValue, 196, 0, true},  // DVARP
  {376, ftEngineering, -1, {}, frkValue, 255, 0, true},  // BESSELI
  {377, ftEngineering, -1, {}, frkValue, 255, 0, true},  // BESSELJ
  {378, ftEngineering, -1, {}, frkValue, 255, 0, true},  // BESSELK
  {379, ftEngineering, -1, {}, frkValue, 255, 0, true},  // BESSELY
  {380, ftEngineering, -1, {}, frkValue, 255, 0, true},  // BIN2DEC
  {381, ftEngineering, -1, {}, frkValue, 255, 0, true},  // BIN2HEX
  {382, ftEngineering, -1, {}, frkValue, 255, 0, true},  // BIN2OCT
  {383, ftEngineering, -1, {}, frkValue, 255, 1, true},  // BITAND
  {384, ftEngineering, -1, {}, frkValue, 255, 1, true},  // BITLSHIFT
  {385, ftEngineering, -1, {}, frkValue, 255, 1, true},  // BITOR
  {386, ftEngineering, -1, {}, frkValue, 255, 1, true},  // BITRSHIFT
  {387, ftEngineering, -1, {}, frkValue, 255, 1, true},  // BITXOR
  {388, ftEngineering, -1, {}, frkValue, 255, 0, true},  // COMPLEX
  {389, ftEngineering, -1, {}, frkValue, 255, 0, true},  // CONVERT
  {390, ftEngineering, -1, {}, frkValue, 255, 0, true},  // DEC2BIN
  {391, ftEngineering, -1, {}, frkValue, 255, 0, true},  // DEC2HEX
  {392, ftEngineering, -1, {}, frkValue, 255, 0, true},  // DEC2OCT
  {393, ftEngineering, -1, {}, frkValue, 255, 0, true},  // DELTA
  {394, ftEngineering, -1, {}, frkValue, 255, 0, true},  // ERF
  {395, ftEngineering, -1, {}, frkValue, 255, 1, true},  // ERF.PRECISE
  {396, ftEngineering, -1, {}, frkValue, 255, 0, true},  // ERFC
  {397, ftEngineering, -1, {}, frkValue, 255, 1, true},  // ERFC.PRECISE
  {398, ftEngineering, -1, {}, frkValue, 255, 0, true},  // GESTEP
  {399, ftEngineering, -1, {}, frkValue, 255, 0, true},  // HEX2BIN
  {400, ftEngineering, -1, {}, frkValue, 255, 0, true},  // HEX2DEC
  {401, ftEngineering, -1, {}, frkValue, 255, 0, true},  // HEX2OCT
  {402, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMABS
  {403, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMAGINARY
  {404, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMARGUMENT
  {405, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMCONJUGATE
  {406, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMCOS
  {407, ftEngineering, -1, {}, frkValue, 255, 1, true},  // IMCOSH
  {408, ftEngineering, -1, {}, frkValue, 255, 1, true},  // IMCOT
  {409, ftEngineering, -1, {}, frkValue, 255, 1, true},  // IMCSC
  {410, ftEngineering, -1, {}, frkValue, 255, 1, true},  // IMCSCH
  {411, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMDIV
  {412, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMEXP
  {413, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMLN
  {414, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMLOG10
  {415, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMLOG2
  {416, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMPOWER
  {417, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMPRODUCT
  {418, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMREAL
  {419, ftEngineering, -1, {}, frkValue, 255, 1, true},  // IMSEC
  {420, ftEngineering, -1, {}, frkValue, 255, 1, true},  // IMSECH
  {421, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMSIN
  {422, ftEngineering, -1, {}, frkValue, 255, 1, true},  // IMSINH
  {423, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMSQRT
  {424, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMSUB
  {425, ftEngineering, -1, {}, frkValue, 255, 0, true},  // IMSUM
  {426, ftEngineering, -1, {}, frkValue, 255, 1, true},  // IMTAN
  {427, ftEngineering, -1, {}, frkValue, 255, 0, true},  // OCT2BIN
  {428, ftEngineering, -1, {}, frkValue, 255, 0, true},  // OCT2DEC
  {429, ftEngineering, -1, {}, frkValue, 255, 0, true},  // OCT2HEX
  {0, ftText, -1, {}, frkValue, 214, 0, true},  // ASC
  {1, ftText, -1, {}, frkValue, 368, 0, true},  // BAHTTEXT
  {2, ftText, 1, {fpkValue}, frkValue, 111, 0, true},  // CHAR
  {3, ftText, 1, {fpkValue}, frkValue, 162, 0, true},  // CLEAN
  {4, ftText, 1, {fpkValue}, frkValue, 121, 0, true},  // CODE
  {5, ftText, 1, {fpkUnlimited}, frkNonArrayValue, 336, 0, true},  // CONCATENATE
  {6, ftText, -1, {}, frkValue, 215, 0, true},  // DBCS
  {7, ftText, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 13, 0, true},  // DOLLAR
  {8, ftText, 2, {fpkValue, fpkValue}, frkValue, 117, 0, true},  // EXACT
  {9, ftText, 3, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 124, 0, true},  // FIND
  {10, ftText, -1, {}, frkValue, 205, 0, true},  // FINDB
  {11, ftText, 3, {fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 14, 0, true},  // FIXED
  {12, ftText, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 115, 0, true},  // LEFT
  {13, ftText, -1, {}, frkValue, 208, 0, true},  // LEFTB
  {14, ftText, 1, {fpkValue}, frkValue, 32, 0, true},  // LEN
  {15, ftText, -1, {}, frkValue, 211, 0, true},  // LENB
  {16, ftText, 1, {fpkValue}, frkValue, 112, 0, true},  // LOWER
  {17, ftText, 3, {fpkValue, fpkValue, fpkValue}, frkValue, 31, 0, true},  // MID
  {18, ftText, -1, {}, frkValue, 210, 0, true},  // MIDB
  {19, ftText, -1, {}, frkValue, 255, 1, true},  // NUMBERVALUE
  {20, ftText, -1, {}, frkValue, 360, 0, true},  // PHONETIC
  {21, ftText, 1, {fpkValue}, frkValue, 114, 0, true},  // PROPER
  {22, ftText, 4, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 119, 0, true},  // REPLACE
  {23, ftText, -1, {}, frkValue, 207, 0, true},  // REPLACEB
  {24, ftText, 2, {fpkValue, fpkValue}, frkValue, 30, 0, true},  // REPT
  {25, ftText, 2, {fpkValue, fpkNonRequiredValue}, frkValue, 116, 0, true},  // RIGHT
  {26, ftText, -1, {}, frkValue, 209, 0, true},  // RIGHTB
  {27, ftText, 3, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 82, 0, true},  // SEARCH
  {28, ftText, -1, {}, frkValue, 206, 0, true},  // SEARCHB
  {29, ftText, 4, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 120, 0, true},  // SUBSTITUTE
  {30, ftText, 1, {fpkValue}, frkValue, 130, 0, true},  // T
  {31, ftText, 2, {fpkValue, fpkValue}, frkValue, 48, 0, true},  // TEXT
  {32, ftText, 1, {fpkValue}, frkValue, 118, 0, true},  // TRIM
  {33, ftText, -1, {}, frkValue, 255, 1, true},  // UNICHAR
  {34, ftText, -1, {}, frkValue, 255, 1, true},  // UNICODE
  {35, ftText, 1, {fpkValue}, frkValue, 113, 0, true},  // UPPER
  {36, ftText, 1, {fpkValue}, frkValue, 33, 0, true},  // VALUE
};

void AddFunctionTexts(ThxProductResourceStrings& AProduct)
{
  // Each name text is followed by its description text, when the function has one.
  for (const hxResourceString& text : GFunctionTexts) {
    AProduct.Add(QString::fromLatin1(text.Name), &text);
    if (const hxResourceString* description = hxSpreadSheetFindFunctionDescription(text))
      AProduct.Add(QString::fromLatin1(description->Name), description);
  }
}

}  // namespace

const hxResourceString sfnParamArray{"sfnParamArray", QStringLiteral("array")};
const hxResourceString sfnParamValue{"sfnParamValue", QStringLiteral("value")};

namespace {

const hxResourceString GCategoryTexts[] = {
  {"sfnCategoryCommon", QStringLiteral("Common")},
  {"sfnCategoryCompatibility", QStringLiteral("Compatibility")},
  {"sfnCategoryCube", QStringLiteral("Cube")},
  {"sfnCategoryDatabase", QStringLiteral("Database")},
  {"sfnCategoryDateTime", QStringLiteral("Date & Time")},
  {"sfnCategoryEngineering", QStringLiteral("Engineering")},
  {"sfnCategoryFinancial", QStringLiteral("Financial")},
  {"sfnCategoryInformation", QStringLiteral("Information")},
  {"sfnCategoryLogical", QStringLiteral("Logical")},
  {"sfnCategoryLookupAndReference", QStringLiteral("Lookup & Reference")},
  {"sfnCategoryMath", QStringLiteral("Math & Trig")},
  {"sfnCategoryStatistical", QStringLiteral("Statistical")},
  {"sfnCategoryText", QStringLiteral("Text")},
};

void AddAllFunctionTexts(ThxProductResourceStrings& AProduct)
{
  for (const hxResourceString& text : GCategoryTexts) AProduct.Add(QString::fromLatin1(text.Name), &text);
  AProduct.Add(QStringLiteral("sfnParamArray"), &sfnParamArray);
  AProduct.Add(QStringLiteral("sfnParamValue"), &sfnParamValue);
  AddFunctionTexts(AProduct);
}

}  // namespace

void hxSpreadSheetRegisterFunctionTexts()
{
  hxResourceStringsRepository().RegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &AddAllFunctionTexts);
}

void hxSpreadSheetUnregisterFunctionTexts()
{
  hxResourceStringsRepository().UnRegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &AddAllFunctionTexts);
}

const hxResourceString* hxSpreadSheetFindFunctionText(const char* AIdentifier)
{
  for (const hxResourceString& text : GFunctionTexts)
    if (std::strcmp(text.Name, AIdentifier) == 0) return &text;
  return nullptr;
}

void hxSpreadSheetRegisterFunctionNames(ThxSpreadSheetFunctionsRepository& ARepository)
{
  for (const TFunctionRow& row : GFunctionRows) {
    ThxSpreadSheetFunctionParamInfo params;
    if (row.ParamCount >= 0) params.emplace(row.Params, row.Params + row.ParamCount);
    ARepository.AddItem(GFunctionTexts[row.Text], nullptr, std::move(params), row.Result, row.Token, row.Type, nullptr,
                        row.Prefix, row.Containers);
  }
}
