// The function families (one per category) and the order in which they register: their rows into
// the function registry and their texts into the message texts.
#pragma once

#include "spreadsheet/formulas/function_names.h"

#include <functional>

// Each family's rows, in its own file beside the bodies.
const ThxSpreadSheetFunctionFamily& hxSpreadSheetStatisticalFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetMathFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetCompatibilityFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetDateTimeFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetFinancialFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetInformationFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetLogicalFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetLookupFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetCubeFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetDatabaseFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetEngineeringFunctions();
const ThxSpreadSheetFunctionFamily& hxSpreadSheetTextFunctions();

// Every family's rows into the registry, family after family in the registry's order.
void hxSpreadSheetRegisterFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
// The category texts, the two words of signatures and every family's name and description texts
// as message texts of the spreadsheet.
void hxSpreadSheetRegisterFunctionTexts();
void hxSpreadSheetUnregisterFunctionTexts();
// Visits every family in the registry's order.
void hxSpreadSheetForEachFunctionFamily(const std::function<void(const ThxSpreadSheetFunctionFamily&)>& AVisit);
