// The start-up registration of the financial, date and time, information, logical, lookup and
// text categories: each category file installs its procedures into the registered names.
#pragma once

#include "spreadsheet/formulas/function_registry.h"

void hxSpreadSheetRegisterFinancialFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterDateTimeFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterTextFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterInformationFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterLogicalFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterLookupFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
// All six above, in the categories' order.
void hxSpreadSheetRegisterOtherFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
