// The cube category: names formulas may contain and files may carry, not calculated.
#include "spreadsheet/formulas/functions/function_categories.h"

namespace {

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GCubeRows[] = {
  {{"sfnCubeKPIMember", QStringLiteral("CUBEKPIMEMBER")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnCubeMember", QStringLiteral("CUBEMEMBER")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnCubeMemberProperty", QStringLiteral("CUBEMEMBERPROPERTY")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnCubeRankedMember", QStringLiteral("CUBERANKEDMEMBER")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnCubeSet", QStringLiteral("CUBESET")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnCubeSetCount", QStringLiteral("CUBESETCOUNT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnCubeValue", QStringLiteral("CUBEVALUE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
};

}  // namespace

const ThxSpreadSheetFunctionFamily& hxSpreadSheetCubeFunctions()
{
  static const ThxSpreadSheetFunctionFamily family{ftCube, GCubeRows};
  return family;
}
