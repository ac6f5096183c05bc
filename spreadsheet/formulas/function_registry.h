// The function registry: every worksheet function name formulas may contain, with its
// implementation (when there is one), parameter kinds, result kind, BIFF number, category and
// file prefix; and the function name texts.
#pragma once

#include "spreadsheet/formulas/formula_function_token.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
  void Remove(const hxResourceString& AName);
  void TranslationChanged(const ThxSpreadSheetFormatSettings* ASettings);
  bool HasFunctions(ThxSpreadSheetFunctionType AType) const;
  // Sets the implementation of a registered name (the function packs call it).
  bool SetProc(const hxResourceString& AName, ThxSpreadSheetFunction AProc);
  // Installs each procedure into every registered function of that built-in name (any case) and
  // category.
  void InstallProcs(ThxSpreadSheetFunctionType AType,
                    std::initializer_list<std::pair<const char*, ThxSpreadSheetFunction>> AProcs);
  // Every entry removed.
  void Clear();

  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetFunctionInfo* Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }

private:
  void Sort();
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

// The two words of signatures and the category texts.
extern const hxResourceString sfnParamArray;
extern const hxResourceString sfnParamValue;

// Registers the function texts with the message-text repository and every function name with
// the registry, in the registration order of the categories (function_names.cpp).
void hxSpreadSheetRegisterFunctionTexts();
void hxSpreadSheetUnregisterFunctionTexts();
void hxSpreadSheetRegisterFunctionNames(ThxSpreadSheetFunctionsRepository& ARepository);
// The name text of a function by its identifier ("sfnSum"), nullptr when there is none.
const hxResourceString* hxSpreadSheetFindFunctionText(const char* AIdentifier);

// The shared aggregates (functions/statistical_core.cpp).
void hxSpreadSheetFnSUM(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams);
void hxSpreadSheetFnSUMSQ(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams);
void hxSpreadSheetFnPRODUCT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams);
void hxSpreadSheetFnSUBTOTAL(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams);
// Installs the implementations of this package into the registered names.
void hxSpreadSheetRegisterStatisticalCore(ThxSpreadSheetFunctionsRepository& ARepository);
