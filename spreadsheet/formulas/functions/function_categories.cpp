/*
 * Feeds the twelve function families to their consumers by walking one of two fixed tables of
 * accessor functions and calling each accessor in turn. Registration and visiting share the first
 * table, so a visitor meets the families in the order they were registered; the message texts
 * follow the second. Both tables must list the same families: one entered only in the first would
 * register its functions but add no texts.
 */
#include "spreadsheet/formulas/functions/function_categories.h"

#include "spreadsheet/foundation/spreadsheet_texts.h"

namespace {

using TFamily = const ThxSpreadSheetFunctionFamily& (*)();

// The registry's order: what the engine lists (FunctionName(i) and the auto-complete walk) comes
// in this order. Names and BIFF numbers are unique, so look-ups do not depend on it.
const TFamily GRegistrationOrder[] = {
  hxSpreadSheetStatisticalFunctions, hxSpreadSheetMathFunctions,     hxSpreadSheetCompatibilityFunctions,
  hxSpreadSheetDateTimeFunctions,    hxSpreadSheetFinancialFunctions, hxSpreadSheetInformationFunctions,
  hxSpreadSheetLogicalFunctions,     hxSpreadSheetLookupFunctions,    hxSpreadSheetCubeFunctions,
  hxSpreadSheetDatabaseFunctions,    hxSpreadSheetEngineeringFunctions, hxSpreadSheetTextFunctions,
};

// The order of the families' texts among the message texts (the list a localizer is given).
const TFamily GTextOrder[] = {
  hxSpreadSheetTextFunctions,        hxSpreadSheetMathFunctions,     hxSpreadSheetStatisticalFunctions,
  hxSpreadSheetInformationFunctions, hxSpreadSheetCompatibilityFunctions, hxSpreadSheetDateTimeFunctions,
  hxSpreadSheetFinancialFunctions,   hxSpreadSheetCubeFunctions,     hxSpreadSheetDatabaseFunctions,
  hxSpreadSheetEngineeringFunctions, hxSpreadSheetLogicalFunctions,  hxSpreadSheetLookupFunctions,
};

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

// Passed by address as the product's callback, both to register and to unregister. The shared
// texts go in first, then those of the families.
void AddAllFunctionTexts(ThxProductResourceStrings& AProduct)
{
  // The loop variable must stay a reference: its address is handed on, and a copy would be gone
  // after each pass, while the table's elements last as long as the program.
  for (const hxResourceString& text : GCategoryTexts) AProduct.Add(QString::fromLatin1(text.Name), &text);
  AProduct.Add(QStringLiteral("sfnParamArray"), &sfnParamArray);
  AProduct.Add(QStringLiteral("sfnParamValue"), &sfnParamValue);
  for (TFamily family : GTextOrder) hxSpreadSheetAddFunctionFamilyTexts(AProduct, family());
}

}  // namespace

void hxSpreadSheetRegisterFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  // The table holds function pointers, so a family's rows are first asked for here and not during
  // static initialization.
  for (TFamily family : GRegistrationOrder) hxSpreadSheetRegisterFunctionFamily(ARepository, family());
}

void hxSpreadSheetRegisterFunctionTexts()
{
  hxResourceStringsRepository().RegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &AddAllFunctionTexts);
}

void hxSpreadSheetUnregisterFunctionTexts()
{
  // Passes the same name and callback as the registration, so the two calls must change together.
  hxResourceStringsRepository().UnRegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &AddAllFunctionTexts);
}

void hxSpreadSheetForEachFunctionFamily(const std::function<void(const ThxSpreadSheetFunctionFamily&)>& AVisit)
{
  // The visitor returns nothing and so cannot stop the walk early; an empty one throws
  // std::bad_function_call at the first family.
  for (TFamily family : GRegistrationOrder) AVisit(family());
}
