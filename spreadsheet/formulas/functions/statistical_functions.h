// Worksheet functions of the statistical category built on the distribution routines, the
// compatibility cores of the legacy names, and the registration of the statistical, math and
// compatibility rows into the function registry.
#pragma once

#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/spreadsheet_formula_core.h"

#define HX_STAT_PROC(name) void name(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)

HX_STAT_PROC(hxSpreadSheetFnBETA_DIST);
HX_STAT_PROC(hxSpreadSheetFnBETADIST);
HX_STAT_PROC(hxSpreadSheetFnBETA_INV);
HX_STAT_PROC(hxSpreadSheetFnBINOM_DIST);
HX_STAT_PROC(hxSpreadSheetFnBINOM_DIST_RANGE);
HX_STAT_PROC(hxSpreadSheetFnCHISQ_DIST);
HX_STAT_PROC(hxSpreadSheetFnCHISQ_DIST_RT);
HX_STAT_PROC(hxSpreadSheetFnCHISQ_INV);
HX_STAT_PROC(hxSpreadSheetFnCHISQ_INV_RT);
HX_STAT_PROC(hxSpreadSheetFnEXPON_DIST);
HX_STAT_PROC(hxSpreadSheetFnGAMMA);
HX_STAT_PROC(hxSpreadSheetFnGAMMA_DIST);
HX_STAT_PROC(hxSpreadSheetFnGAMMA_INV);
HX_STAT_PROC(hxSpreadSheetFnGAMMALN);
HX_STAT_PROC(hxSpreadSheetFnGAUSS);
HX_STAT_PROC(hxSpreadSheetFnHYPGEOM_DIST);
HX_STAT_PROC(hxSpreadSheetFnHYPGEOMDIST);
HX_STAT_PROC(hxSpreadSheetFnNORM_DIST);
HX_STAT_PROC(hxSpreadSheetFnNORM_INV);
HX_STAT_PROC(hxSpreadSheetFnNORM_S_DIST);
HX_STAT_PROC(hxSpreadSheetFnNORMSDIST);
HX_STAT_PROC(hxSpreadSheetFnNORM_S_INV);
HX_STAT_PROC(hxSpreadSheetFnPERMUT);
HX_STAT_PROC(hxSpreadSheetFnPOISSON_DIST);
HX_STAT_PROC(hxSpreadSheetFnSTANDARDIZE);
HX_STAT_PROC(hxSpreadSheetFnT_DIST);
HX_STAT_PROC(hxSpreadSheetFnT_DIST_2T);
HX_STAT_PROC(hxSpreadSheetFnT_DIST_RT);
HX_STAT_PROC(hxSpreadSheetFnTDIST);
HX_STAT_PROC(hxSpreadSheetFnT_INV);
HX_STAT_PROC(hxSpreadSheetFnT_INV_2T);
HX_STAT_PROC(hxSpreadSheetFnTINV);
HX_STAT_PROC(hxSpreadSheetFnWEIBULL_DIST);

#undef HX_STAT_PROC

// Enter each category's rows into the registry (again: a registered name is refilled in place).
void hxSpreadSheetRegisterStatisticalFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterMathFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterCompatibilityFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
