// Annuity and present-value arithmetic under the financial worksheet functions: FV, PMT, IPMT,
// PPMT, NPER, PV and NPV.
//
// Money paid out is negative, money received positive. Arguments: rate (per period), nper (number
// of periods), per (the 1-based period of interest), pmt (payment per period), pv (present
// value), fv (future value), type (0: payments at the end of each period, any other value: at the
// beginning). Plain functions of 80-bit extended numbers without state: each returns ecNone and
// sets AResult, or returns the error code and leaves AResult alone. No loop depends on an
// argument except NPV's walk over its values.
#pragma once

#include "spreadsheet/foundation/spreadsheet_values.h"

#include <vector>

ThxSpreadSheetFormulaErrorCode hxFinancialFV(long double ARate, long double ANper, long double APmt, long double APv,
                                             long double AType, long double& AResult);
ThxSpreadSheetFormulaErrorCode hxFinancialPMT(long double ARate, long double ANper, long double APv, long double AFv,
                                              long double AType, long double& AResult);
// The interest part (AInterest) or the principal part of the payment of period APer; both parts
// add up to PMT of the same arguments. A period beyond ANper is rejected with ecNUM.
ThxSpreadSheetFormulaErrorCode hxFinancialPaymentPart(bool AInterest, long double ARate, long double APer,
                                                      long double ANper, long double APv, long double AFv,
                                                      long double AType, long double& AResult);
ThxSpreadSheetFormulaErrorCode hxFinancialNPER(long double ARate, long double APmt, long double APv, long double AFv,
                                               long double AType, long double& AResult);
ThxSpreadSheetFormulaErrorCode hxFinancialPV(long double ARate, long double ANper, long double APmt, long double AFv,
                                             long double AType, long double& AResult);
// Sum of AValues[i] / (1 + rate)^(i + 1); 0 for no values.
ThxSpreadSheetFormulaErrorCode hxFinancialNPV(long double ARate, const std::vector<long double>& AValues,
                                              long double& AResult);
