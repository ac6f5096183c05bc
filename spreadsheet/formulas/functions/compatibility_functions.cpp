// The legacy statistical names: each computes like its current counterpart (or through one of the
// legacy cores of the distribution functions).
#include "spreadsheet/formulas/functions/statistical_functions.h"
#include "spreadsheet/formulas/functions/statmath_function_support.h"

void hxSpreadSheetRegisterCompatibilityFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  hxStatMath::InstallProcs(ARepository, ftCompatibility,
                           {
                               {"BETADIST", hxSpreadSheetFnBETADIST},
                               {"BETAINV", hxSpreadSheetFnBETA_INV},
                               {"BINOMDIST", hxSpreadSheetFnBINOM_DIST},
                               {"CHIDIST", hxSpreadSheetFnCHISQ_DIST_RT},
                               {"CHIINV", hxSpreadSheetFnCHISQ_INV_RT},
                               {"EXPONDIST", hxSpreadSheetFnEXPON_DIST},
                               {"GAMMADIST", hxSpreadSheetFnGAMMA_DIST},
                               {"GAMMAINV", hxSpreadSheetFnGAMMA_INV},
                               {"HYPGEOMDIST", hxSpreadSheetFnHYPGEOMDIST},
                               {"NORMDIST", hxSpreadSheetFnNORM_DIST},
                               {"NORMINV", hxSpreadSheetFnNORM_INV},
                               {"NORMSDIST", hxSpreadSheetFnNORMSDIST},
                               {"NORMSINV", hxSpreadSheetFnNORM_S_INV},
                               {"POISSON", hxSpreadSheetFnPOISSON_DIST},
                               {"TDIST", hxSpreadSheetFnTDIST},
                               {"TINV", hxSpreadSheetFnTINV},
                               {"WEIBULL", hxSpreadSheetFnWEIBULL_DIST},
                           });
}
