// The legacy statistical names: each computes like its current counterpart (or through one of the
// legacy cores of the distribution functions).
#include "spreadsheet/formulas/functions/statistical_aggregates.h"
#include "spreadsheet/formulas/functions/statistical_functions.h"
#include "spreadsheet/formulas/functions/function_arguments.h"

void hxSpreadSheetRegisterCompatibilityFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  ARepository.InstallProcs(ftCompatibility,
                           {
                               {"BETADIST", hxSpreadSheetFnBETADIST},
                               {"BETAINV", hxSpreadSheetFnBETA_INV},
                               {"BINOMDIST", hxSpreadSheetFnBINOM_DIST},
                               {"CHIDIST", hxSpreadSheetFnCHISQ_DIST_RT},
                               {"CHIINV", hxSpreadSheetFnCHISQ_INV_RT},
                               {"COVAR", hxSpreadSheetFnCOVARIANCE_P},
                               {"EXPONDIST", hxSpreadSheetFnEXPON_DIST},
                               {"GAMMADIST", hxSpreadSheetFnGAMMA_DIST},
                               {"GAMMAINV", hxSpreadSheetFnGAMMA_INV},
                               {"HYPGEOMDIST", hxSpreadSheetFnHYPGEOMDIST},
                               {"NORMDIST", hxSpreadSheetFnNORM_DIST},
                               {"NORMINV", hxSpreadSheetFnNORM_INV},
                               {"NORMSDIST", hxSpreadSheetFnNORMSDIST},
                               {"NORMSINV", hxSpreadSheetFnNORM_S_INV},
                               {"PERCENTILE", hxSpreadSheetFnPERCENTILE_INC},
                               {"POISSON", hxSpreadSheetFnPOISSON_DIST},
                               {"QUARTILE", hxSpreadSheetFnQUARTILE_INC},
                               {"RANK", hxSpreadSheetFnRANK_EQ},
                               {"STDEV", hxSpreadSheetFnSTDEV_S},
                               {"STDEVP", hxSpreadSheetFnSTDEV_P},
                               {"TDIST", hxSpreadSheetFnTDIST},
                               {"TINV", hxSpreadSheetFnTINV},
                               {"VAR", hxSpreadSheetFnVAR_S},
                               {"VARP", hxSpreadSheetFnVAR_P},
                               {"WEIBULL", hxSpreadSheetFnWEIBULL_DIST},
                           });
  // RANK reads its list as a whole: an array constant given for it is not spread over the call.
  for (int i = 0; i < ARepository.Count(); ++i) {
    ThxSpreadSheetFunctionInfo* info = ARepository.Items(i);
    if (info->TypeID == ftCompatibility && info->NamePtr && info->NamePtr->Default == QLatin1String("RANK") &&
        info->ParamInfo && info->ParamInfo->size() > 1)
      (*info->ParamInfo)[1] = fpkArray;
  }
}
