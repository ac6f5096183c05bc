// The description texts of the worksheet functions (resource strings "sfn...Description") sit in
// the families' rows; these find them by the identifier of a name text.
#include "spreadsheet/formulas/function_descriptions.h"

#include "spreadsheet/formulas/functions/function_categories.h"

#include <string_view>
#include <unordered_map>

namespace {

// Name identifier ("sfnAbs") -> description.
const std::unordered_map<std::string_view, const hxResourceString*>& DescriptionsByName()
{
  static const std::unordered_map<std::string_view, const hxResourceString*> map = [] {
    std::unordered_map<std::string_view, const hxResourceString*> result;
    hxSpreadSheetForEachFunctionFamily([&](const ThxSpreadSheetFunctionFamily& AFamily) {
      for (const ThxSpreadSheetFunctionRow& row : AFamily.Rows)
        if (row.Description.Name) result.emplace(std::string_view(row.Name.Name), &row.Description);
    });
    return result;
  }();
  return map;
}

}  // namespace

const hxResourceString* hxSpreadSheetFindFunctionDescription(const hxResourceString& AName)
{
  if (!AName.Name) return nullptr;
  const auto& map = DescriptionsByName();
  const auto It = map.find(std::string_view(AName.Name));
  return It == map.end() ? nullptr : It->second;
}

int hxSpreadSheetFunctionDescriptionCount() { return int(DescriptionsByName().size()); }
