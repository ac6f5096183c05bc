// The aggregate worksheet functions of the statistical category and the array sums and
// conditional sums the math category registers: averages, counts, extremes, dispersion, order
// statistics, conditional aggregates and paired-array statistics.
#pragma once

#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/spreadsheet_formula_core.h"

// Each use declares one worksheet function with the same signature: it reads its arguments from
// the parameter tokens in AParams and leaves a value, an array or an error in AResult, so nothing
// is returned to the caller. The macro is undefined at the end of the header, so the short form
// stays local to these declarations.
#define HX_AGGREGATE_PROC(name) void name(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)

// The sums and products the math category registers (statistical_core.cpp).
HX_AGGREGATE_PROC(hxSpreadSheetFnSUM);
HX_AGGREGATE_PROC(hxSpreadSheetFnSUMSQ);
// Gives 0, not the starting factor 1, when the arguments hold no number.
HX_AGGREGATE_PROC(hxSpreadSheetFnPRODUCT);
// The first parameter is a code from 1 to 11 or 101 to 111 that picks the aggregate; the
// references to aggregate follow it.
HX_AGGREGATE_PROC(hxSpreadSheetFnSUBTOTAL);

// Averages, counts, extremes and dispersion.
HX_AGGREGATE_PROC(hxSpreadSheetFnAVEDEV);
HX_AGGREGATE_PROC(hxSpreadSheetFnAVERAGE);
HX_AGGREGATE_PROC(hxSpreadSheetFnAVERAGEA);
HX_AGGREGATE_PROC(hxSpreadSheetFnCOUNT);
HX_AGGREGATE_PROC(hxSpreadSheetFnCOUNTA);
HX_AGGREGATE_PROC(hxSpreadSheetFnCOUNTBLANK);
HX_AGGREGATE_PROC(hxSpreadSheetFnDEVSQ);
HX_AGGREGATE_PROC(hxSpreadSheetFnGEOMEAN);
HX_AGGREGATE_PROC(hxSpreadSheetFnMAX);
HX_AGGREGATE_PROC(hxSpreadSheetFnMAXA);
HX_AGGREGATE_PROC(hxSpreadSheetFnMIN);
HX_AGGREGATE_PROC(hxSpreadSheetFnMINA);
HX_AGGREGATE_PROC(hxSpreadSheetFnSKEW);
HX_AGGREGATE_PROC(hxSpreadSheetFnSKEW_P);
HX_AGGREGATE_PROC(hxSpreadSheetFnSTDEV_P);
HX_AGGREGATE_PROC(hxSpreadSheetFnSTDEV_S);
HX_AGGREGATE_PROC(hxSpreadSheetFnSTDEVA);
HX_AGGREGATE_PROC(hxSpreadSheetFnSTDEVPA);
HX_AGGREGATE_PROC(hxSpreadSheetFnVAR_P);
HX_AGGREGATE_PROC(hxSpreadSheetFnVAR_S);
HX_AGGREGATE_PROC(hxSpreadSheetFnVARA);
HX_AGGREGATE_PROC(hxSpreadSheetFnVARPA);

// Order statistics and ranking.
HX_AGGREGATE_PROC(hxSpreadSheetFnLARGE);
HX_AGGREGATE_PROC(hxSpreadSheetFnMEDIAN);
HX_AGGREGATE_PROC(hxSpreadSheetFnMODE_MULT);
HX_AGGREGATE_PROC(hxSpreadSheetFnMODE_SNGL);
HX_AGGREGATE_PROC(hxSpreadSheetFnPERCENTILE_EXC);
HX_AGGREGATE_PROC(hxSpreadSheetFnPERCENTILE_INC);
HX_AGGREGATE_PROC(hxSpreadSheetFnQUARTILE_EXC);
HX_AGGREGATE_PROC(hxSpreadSheetFnQUARTILE_INC);
HX_AGGREGATE_PROC(hxSpreadSheetFnRANK_AVG);
HX_AGGREGATE_PROC(hxSpreadSheetFnRANK_EQ);
HX_AGGREGATE_PROC(hxSpreadSheetFnSMALL);

// Conditional aggregates.
HX_AGGREGATE_PROC(hxSpreadSheetFnAVERAGEIF);
// The range to average comes first here, before the pairs of criteria range and criterion, whereas
// AVERAGEIF takes it as an optional third argument.
HX_AGGREGATE_PROC(hxSpreadSheetFnAVERAGEIFS);
HX_AGGREGATE_PROC(hxSpreadSheetFnCOUNTIF);
// Takes only pairs of range and criterion, so an odd number of arguments gives ecNA.
HX_AGGREGATE_PROC(hxSpreadSheetFnCOUNTIFS);
HX_AGGREGATE_PROC(hxSpreadSheetFnSUMIF);
// The sum range comes first and must have the same shape as each criteria range.
HX_AGGREGATE_PROC(hxSpreadSheetFnSUMIFS);

// Paired-array statistics and array sums.
HX_AGGREGATE_PROC(hxSpreadSheetFnCORREL);
HX_AGGREGATE_PROC(hxSpreadSheetFnCOVARIANCE_P);
HX_AGGREGATE_PROC(hxSpreadSheetFnCOVARIANCE_S);
HX_AGGREGATE_PROC(hxSpreadSheetFnFORECAST);
HX_AGGREGATE_PROC(hxSpreadSheetFnINTERCEPT);
HX_AGGREGATE_PROC(hxSpreadSheetFnPEARSON);
HX_AGGREGATE_PROC(hxSpreadSheetFnRSQ);
HX_AGGREGATE_PROC(hxSpreadSheetFnSLOPE);
HX_AGGREGATE_PROC(hxSpreadSheetFnSTEYX);
HX_AGGREGATE_PROC(hxSpreadSheetFnSUMPRODUCT);
HX_AGGREGATE_PROC(hxSpreadSheetFnSUMX2MY2);
HX_AGGREGATE_PROC(hxSpreadSheetFnSUMX2PY2);
HX_AGGREGATE_PROC(hxSpreadSheetFnSUMXMY2);

#undef HX_AGGREGATE_PROC
