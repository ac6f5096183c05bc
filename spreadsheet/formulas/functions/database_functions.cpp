// The database category: names formulas may contain and files may carry, not calculated.
#include "spreadsheet/formulas/functions/function_categories.h"

namespace {

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GDatabaseRows[] = {
  {{"sfnDAverage", QStringLiteral("DAVERAGE")}, nullptr, 42, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDCount", QStringLiteral("DCOUNT")}, nullptr, 40, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDCountA", QStringLiteral("DCOUNTA")}, nullptr, 199, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDGet", QStringLiteral("DGET")}, nullptr, 235, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDMax", QStringLiteral("DMAX")}, nullptr, 44, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDMin", QStringLiteral("DMIN")}, nullptr, 43, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDProduct", QStringLiteral("DPRODUCT")}, nullptr, 189, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDStDev", QStringLiteral("DSTDEV")}, nullptr, 45, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDStDevP", QStringLiteral("DSTDEVP")}, nullptr, 195, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDSum", QStringLiteral("DSUM")}, nullptr, 41, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDVar", QStringLiteral("DVAR")}, nullptr, 47, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDVarP", QStringLiteral("DVARP")}, nullptr, 196, hxSpreadSheetNoParamInfo, frkValue, 0, true},
};

}  // namespace

const ThxSpreadSheetFunctionFamily& hxSpreadSheetDatabaseFunctions()
{
  static const ThxSpreadSheetFunctionFamily family{ftDatabase, GDatabaseRows};
  return family;
}
