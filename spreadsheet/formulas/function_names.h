// The rows of the worksheet functions. Each family file (functions/..._functions.cpp) lists its
// functions beside their bodies, one row per name: the name text, the procedure, the BIFF number,
// the argument kinds, the result kind, the file prefix, whether container controls offer it, and
// the description text. Adding a function is one row in its family's file; the families and
// their order are listed once in functions/function_categories.cpp.
#pragma once

#include "spreadsheet/formulas/function_registry.h"

#include <cstddef>
#include <span>
#include <type_traits>

// The argument kinds of a row: a list of up to six kinds ({} for a function without
// arguments), or hxSpreadSheetNoParamInfo for a name without parameter information.
class ThxSpreadSheetFunctionRowParams {
public:
  static constexpr std::size_t MaxCount = 6;

  constexpr ThxSpreadSheetFunctionRowParams() = default;
  template <typename... TKinds>
    requires(sizeof...(TKinds) <= MaxCount && (std::is_same_v<TKinds, ThxSpreadSheetFunctionParamKind> && ...))
  constexpr ThxSpreadSheetFunctionRowParams(TKinds... AKinds) : FCount(int(sizeof...(TKinds))), FKinds{AKinds...}
  {
  }
  static constexpr ThxSpreadSheetFunctionRowParams Unknown()
  {
    ThxSpreadSheetFunctionRowParams result;
    result.FCount = -1;
    return result;
  }

  ThxSpreadSheetFunctionParamInfo ToParamInfo() const;

private:
  int FCount = 0;
  ThxSpreadSheetFunctionParamKind FKinds[MaxCount] = {};
};

inline constexpr ThxSpreadSheetFunctionRowParams hxSpreadSheetNoParamInfo = ThxSpreadSheetFunctionRowParams::Unknown();

struct ThxSpreadSheetFunctionRow {
  hxResourceString Name;                // identifier ("sfnSum") and built-in name ("SUM")
  ThxSpreadSheetFunction Proc;          // nullptr: a name formulas may contain, not calculated
  int Token;                            // BIFF function number; 255 (hxSpreadSheetNoBiffToken): none
  ThxSpreadSheetFunctionRowParams Params;
  ThxSpreadSheetFunctionResultKind Result;
  int Prefix;                           // 1: written to files with "_xlfn."
  bool AvailableInContainerControls;
  hxResourceString Description{};       // the name's identifier + "Description"; Name nullptr: none
  bool Registered = true;               // false: a name text only, never in the registry
};

// One category's rows, in the order they are registered.
struct ThxSpreadSheetFunctionFamily {
  ThxSpreadSheetFunctionType Type;
  std::span<const ThxSpreadSheetFunctionRow> Rows;
};

// Enters the family's rows into the registry in their order: a row whose name text is registered
// already refills that entry in place, the others are appended.
void hxSpreadSheetRegisterFunctionFamily(ThxSpreadSheetFunctionsRepository& ARepository,
                                         const ThxSpreadSheetFunctionFamily& AFamily);
// Adds the family's name texts to the message texts, each followed by its description text.
void hxSpreadSheetAddFunctionFamilyTexts(ThxProductResourceStrings& AProduct, const ThxSpreadSheetFunctionFamily& AFamily);
