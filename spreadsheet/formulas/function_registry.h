// The function registry: every worksheet function name formulas may contain, with its
// implementation (when there is one), parameter kinds, result kind, BIFF number, category and
// file prefix. The function families fill it from their rows (function_names.h).
#pragma once

#include "spreadsheet/formulas/formula_function_token.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum ThxSpreadSheetFunctionType {
  ftCommon, ftCompatibility, ftDateTime, ftMath, ftFinancial, ftInformation, ftLookupAndReference, ftLogical,
  ftStatistical, ftText, ftCube, ftDatabase, ftEngineering
};

// The parameter kinds of a function; std::nullopt for a function without parameter information.
using ThxSpreadSheetFunctionParamInfo = std::optional<std::vector<ThxSpreadSheetFunctionParamKind>>;

inline constexpr int hxSpreadSheetNoBiffToken = 255;

class ThxSpreadSheetFunctionInfo {
public:
  ThxSpreadSheetFunctionInfo() = default;

  bool IsValid() const { return Proc != nullptr; }
  QString GetPrefix() const;
  // The signature for display: NAME(value1, [value2], ...) or NAME(?).
  QString ToString() const;
  // Recomputes Name: the settings' function name, else the localized text upper-cased.
  void UpdateInfo(const ThxSpreadSheetFormatSettings* ASettings);

  bool AvailableInContainerControls = false;
  const hxResourceString* DescriptionPtr = nullptr;
  const hxResourceString* NamePtr = nullptr;
  QString Name;
  int PrefixID = 0;
  ThxSpreadSheetFunction Proc = nullptr;
  ThxSpreadSheetFunctionParamInfo ParamInfo;
  ThxSpreadSheetFunctionResultKind ResultKind = frkValue;
  quint16 Token = hxSpreadSheetNoBiffToken;
  ThxSpreadSheetFunctionType TypeID = ftCommon;
  // An entry added for a name read from a file that the registry did not know: it has its own
  // identity and is never written as a BIFF function.
  bool IsUnknown = false;
};

class ThxSpreadSheetFunctionsRepository {
public:
  ThxSpreadSheetFunctionsRepository() = default;
  ThxSpreadSheetFunctionsRepository(const ThxSpreadSheetFunctionsRepository&) = delete;
  ThxSpreadSheetFunctionsRepository& operator=(const ThxSpreadSheetFunctionsRepository&) = delete;

  // Replaces the entry of the same name, else appends.
  ThxSpreadSheetFunctionInfo* Add(const hxResourceString& AName, ThxSpreadSheetFunction AProc,
                                  ThxSpreadSheetFunctionParamInfo AParamInfo, ThxSpreadSheetFunctionResultKind AResultKind,
                                  int AToken, ThxSpreadSheetFunctionType AType, const hxResourceString* ADescription = nullptr,
                                  int APrefixID = 0, bool AAvailableInContainerControls = true);
  // Refills the entry of that very name text in place, else appends (the function families'
  // registration, which may run again).
  ThxSpreadSheetFunctionInfo* Register(const hxResourceString& AName, ThxSpreadSheetFunction AProc,
                                       ThxSpreadSheetFunctionParamInfo AParamInfo,
                                       ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
                                       ThxSpreadSheetFunctionType AType, const hxResourceString* ADescription,
                                       int APrefixID, bool AAvailableInContainerControls);
  // Always appends.
  ThxSpreadSheetFunctionInfo* AddItem(const hxResourceString& AName, ThxSpreadSheetFunction AProc,
                                      ThxSpreadSheetFunctionParamInfo AParamInfo, ThxSpreadSheetFunctionResultKind AResultKind,
                                      int AToken, ThxSpreadSheetFunctionType AType,
                                      const hxResourceString* ADescription = nullptr, int APrefixID = 0,
                                      bool AAvailableInContainerControls = true);
  // An entry with exactly that name and nothing else (names read from files).
  ThxSpreadSheetFunctionInfo* AddUnknown(const QString& AName, ThxSpreadSheetFunctionType AType = ftCommon);
  // The first entry in registration order with that BIFF number (never an unknown one).
  ThxSpreadSheetFunctionInfo* GetInfoByID(int AID) const;
  // The entry of that name (ignoring case; "_xlfn." is dropped from names longer than 6).
  ThxSpreadSheetFunctionInfo* GetInfoByName(QStringView AName);
  // The same without the table of names looked up before, for several threads at once: it changes
  // nothing, once EnsureSorted has run since the last entry was added.
  ThxSpreadSheetFunctionInfo* FindInfoByName(QStringView AName) const;
  void EnsureSorted()
  {
    if (!FSorted) Sort();
  }
  void Remove(const hxResourceString& AName);
  void TranslationChanged(const ThxSpreadSheetFormatSettings* ASettings);
  bool HasFunctions(ThxSpreadSheetFunctionType AType) const;
  // Every entry removed.
  void Clear();

  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetFunctionInfo* Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }

private:
  void Sort();
  // The entry of that name (without its prefix) in the sorted table.
  ThxSpreadSheetFunctionInfo* SearchSorted(QStringView AName) const;
  // Fills AInfo in place, or appends an entry when AInfo is nullptr.
  ThxSpreadSheetFunctionInfo* Refill(ThxSpreadSheetFunctionInfo* AInfo, const hxResourceString& AName,
                                     ThxSpreadSheetFunction AProc, ThxSpreadSheetFunctionParamInfo AParamInfo,
                                     ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
                                     ThxSpreadSheetFunctionType AType, const hxResourceString* ADescription,
                                     int APrefixID, bool AAvailableInContainerControls);
  std::vector<std::unique_ptr<ThxSpreadSheetFunctionInfo>> FItems;      // registration order
  std::vector<ThxSpreadSheetFunctionInfo*> FSortedItems;                // by name
  bool FSorted = false;
  // The answers of GetInfoByName by the text asked for, found or not; dropped with the order.
  struct TLookupHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view AText) const noexcept { return std::hash<std::u16string_view>()(AText); }
  };
  std::unordered_map<std::u16string, ThxSpreadSheetFunctionInfo*, TLookupHash, std::equal_to<>> FLookups;
};

ThxSpreadSheetFunctionsRepository& hxSpreadSheetGetFunctionsRepository();

// The two words of signatures (function_names.cpp).
extern const hxResourceString sfnParamArray;
extern const hxResourceString sfnParamValue;
