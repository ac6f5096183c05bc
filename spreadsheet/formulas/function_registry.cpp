/*
 * Keeps the table of functions that formulas can name and answers lookups by name or by BIFF
 * number. Entries live in registration order, and a second list of pointers sorted by name serves
 * a binary search, with a table of earlier answers in front of it. Changes to the entries only
 * clear FSorted; the next GetInfoByName, EnsureSorted or TranslationChanged rebuilds the order and
 * drops the old answers. FindInfoByName cannot sort, so the order must be up to date before it is
 * called.
 */
#include "spreadsheet/formulas/function_registry.h"

#include "spreadsheet/formulas/function_descriptions.h"

#include <QCollator>

#include <algorithm>

namespace {

const QString GPrefixes[2] = {QString(), QStringLiteral("_xlfn.")};

// One comparison for sorting and searching: case-insensitive under the user's locale.
int CompareNames(QStringView A, QStringView B)
{
  return A.compare(B, Qt::CaseInsensitive);
}

}  // namespace

// An identifier other than 1 gives the empty prefix, which also keeps the index inside the
// two-element table.
QString ThxSpreadSheetFunctionInfo::GetPrefix() const { return GPrefixes[PrefixID == 1 ? 1 : 0]; }

QString ThxSpreadSheetFunctionInfo::ToString() const
{
  QString S = Name;
  // With the English words, the kinds fpkArray, fpkNonRequiredValue give "(array1, [value2])", and
  // fpkArray, fpkNonRequiredUnlimited give "(array1, [value2], ...)". The numbers count positions,
  // not arrays and values separately.
  if (!ParamInfo) return S + QStringLiteral("(?)");
  S += u'(';
  const QString array = hxCoreLoadLocalizedResString(sfnParamArray);
  const QString value = hxCoreLoadLocalizedResString(sfnParamValue);
  const std::vector<ThxSpreadSheetFunctionParamKind>& kinds = *ParamInfo;
  for (size_t I = 0; I < kinds.size(); ++I) {
    const ThxSpreadSheetFunctionParamKind K = kinds[I];
    const bool optional = K == fpkNonRequiredValue || K == fpkNonRequiredArray || K == fpkNonRequiredUnlimited;
    if (optional) S += u'[';
    S += (K == fpkArray || K == fpkNonRequiredArray) ? array : value;
    S += QString::number(int(I) + 1);
    if (optional) S += u']';
    // The dots take the place of the separator, so an unlimited kind is expected last: a kind
    // after it would follow the dots without a comma.
    if (K == fpkUnlimited || K == fpkNonRequiredUnlimited)
      S += QStringLiteral(", ...");
    else if (I + 1 < kinds.size())
      S += QStringLiteral(", ");
  }
  return S + u')';
}

void ThxSpreadSheetFunctionInfo::UpdateInfo(const ThxSpreadSheetFormatSettings* ASettings)
{
  // Entries made by AddUnknown have no name text and keep the name they were given, whatever the
  // language.
  if (!NamePtr) return;
  Name = ASettings ? ASettings->GetFunctionName(*NamePtr) : hxCoreLoadLocalizedResString(*NamePtr).toUpper();
}

ThxSpreadSheetFunctionsRepository& hxSpreadSheetGetFunctionsRepository()
{
  // Built on the first call and shared by all callers. The language guards only this construction
  // against concurrent threads, not later changes to the entries.
  static ThxSpreadSheetFunctionsRepository repository;
  return repository;
}

namespace {
// Everything registration sets on an entry, then its derived data.
void FillInfo(ThxSpreadSheetFunctionInfo& AInfo, const hxResourceString& AName, ThxSpreadSheetFunction AProc,
              ThxSpreadSheetFunctionParamInfo AParamInfo, ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
              ThxSpreadSheetFunctionType AType, const hxResourceString* ADescription, int APrefixID,
              bool AAvailableInContainerControls)
{
  // The address is kept, not the text. It is the entry's identity for Register and Remove, and
  // UpdateInfo reads through it later, so the text must outlive the entry.
  AInfo.NamePtr = &AName;
  AInfo.DescriptionPtr = ADescription;
  AInfo.PrefixID = APrefixID;
  AInfo.Proc = AProc;
  AInfo.ParamInfo = std::move(AParamInfo);
  AInfo.ResultKind = AResultKind;
  AInfo.Token = quint16(AToken);
  AInfo.TypeID = AType;
  AInfo.AvailableInContainerControls = AAvailableInContainerControls;
  // Add can match an entry made by AddUnknown, since it searches by name; refilling turns that
  // entry into a known one, and pointers to it stay valid.
  AInfo.IsUnknown = false;
  // Must come after NamePtr is set. Without settings the name is the localized text, so names
  // taken from a workbook's settings return only with the next TranslationChanged.
  AInfo.UpdateInfo(nullptr);
}
}  // namespace

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::Add(const hxResourceString& AName, ThxSpreadSheetFunction AProc,
                                                                    ThxSpreadSheetFunctionParamInfo AParamInfo,
                                                                    ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
                                                                    ThxSpreadSheetFunctionType AType,
                                                                    const hxResourceString* ADescription, int APrefixID,
                                                                    bool AAvailableInContainerControls)
{
  // Looked up here because refilling an existing entry stores the description as given; only the
  // appending path looks for one itself.
  if (!ADescription) ADescription = hxSpreadSheetFindFunctionDescription(AName);
  // The match is by the localized name, so an entry made from another name text is taken over when
  // the names are equal. The search sorts the table if needed, and Refill marks it unsorted again.
  return Refill(GetInfoByName(hxCoreLoadLocalizedResString(AName).toUpper()), AName, AProc, std::move(AParamInfo),
                AResultKind, AToken, AType, ADescription, APrefixID, AAvailableInContainerControls);
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::AddItem(const hxResourceString& AName, ThxSpreadSheetFunction AProc,
                                                                        ThxSpreadSheetFunctionParamInfo AParamInfo,
                                                                        ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
                                                                        ThxSpreadSheetFunctionType AType,
                                                                        const hxResourceString* ADescription, int APrefixID,
                                                                        bool AAvailableInContainerControls)
{
  auto info = std::make_unique<ThxSpreadSheetFunctionInfo>();
  FillInfo(*info, AName, AProc, std::move(AParamInfo), AResultKind, AToken, AType,
           ADescription ? ADescription : hxSpreadSheetFindFunctionDescription(AName), APrefixID,
           AAvailableInContainerControls);
  FSorted = false;
  // The vector owns the entries through pointers, so the address returned stays valid while the
  // vector grows.
  FItems.push_back(std::move(info));
  return FItems.back().get();
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::Register(const hxResourceString& AName, ThxSpreadSheetFunction AProc,
                                                                         ThxSpreadSheetFunctionParamInfo AParamInfo,
                                                                         ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
                                                                         ThxSpreadSheetFunctionType AType,
                                                                         const hxResourceString* ADescription, int APrefixID,
                                                                         bool AAvailableInContainerControls)
{
  // Compares addresses, not names: two name texts that read the same get separate entries, while a
  // repeated registration finds its own. This needs no sorted table.
  const auto It = std::find_if(FItems.begin(), FItems.end(), [&](const auto& A) { return A->NamePtr == &AName; });
  return Refill(It == FItems.end() ? nullptr : It->get(), AName, AProc, std::move(AParamInfo), AResultKind, AToken, AType,
                ADescription, APrefixID, AAvailableInContainerControls);
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::Refill(ThxSpreadSheetFunctionInfo* AInfo, const hxResourceString& AName,
                                                                       ThxSpreadSheetFunction AProc,
                                                                       ThxSpreadSheetFunctionParamInfo AParamInfo,
                                                                       ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
                                                                       ThxSpreadSheetFunctionType AType,
                                                                       const hxResourceString* ADescription, int APrefixID,
                                                                       bool AAvailableInContainerControls)
{
  if (!AInfo)
    return AddItem(AName, AProc, std::move(AParamInfo), AResultKind, AToken, AType, ADescription, APrefixID,
                   AAvailableInContainerControls);
  // The entry keeps its place in FItems, so which function GetInfoByID finds first for a shared
  // number does not shift.
  FillInfo(*AInfo, AName, AProc, std::move(AParamInfo), AResultKind, AToken, AType, ADescription, APrefixID,
           AAvailableInContainerControls);
  // The refilled name may sort elsewhere, and a remembered "not found" may no longer hold.
  FSorted = false;
  return AInfo;
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::AddUnknown(const QString& AName, ThxSpreadSheetFunctionType AType)
{
  // Appends without looking for an entry of the same name. Proc stays nullptr, so IsValid is false
  // and the entry does not count in HasFunctions.
  auto info = std::make_unique<ThxSpreadSheetFunctionInfo>();
  info->Name = AName;
  info->TypeID = AType;
  info->Token = hxSpreadSheetNoBiffToken;
  info->IsUnknown = true;
  FSorted = false;
  FItems.push_back(std::move(info));
  return FItems.back().get();
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::GetInfoByID(int AID) const
{
  // Unknown entries carry 255 like the functions without a BIFF number, so the number alone would
  // not tell them apart. Asking for 255 gives the first known function without a number.
  for (const auto& info : FItems)
    if (info->Token == AID && !info->IsUnknown) return info.get();
  return nullptr;
}

void ThxSpreadSheetFunctionsRepository::Sort()
{
  // The answers go with the order: they may hold nullptr for a name added since, or point to an
  // entry that was removed.
  FLookups.clear();
  FSortedItems.clear();
  FSortedItems.reserve(FItems.size());
  for (const auto& info : FItems) FSortedItems.push_back(info.get());
  // Stable, so entries with equal names stay in registration order and the search finds the one
  // registered first.
  std::stable_sort(FSortedItems.begin(), FSortedItems.end(), [](ThxSpreadSheetFunctionInfo* A, ThxSpreadSheetFunctionInfo* B) {
    return CompareNames(A->Name, B->Name) < 0;
  });
  FSorted = true;
}

namespace {

// A name as the table holds it: "_xlfn." dropped from names longer than 6.
QStringView WithoutXlfnPrefix(QStringView AName)
{
  // 6 is the length of the prefix: "_xlfn.SUM" has 9 characters and gives "SUM", while a bare
  // "_xlfn." is left whole instead of becoming empty. Only one prefix is dropped.
  return AName.length() > 6 && AName.left(6).compare(u"_xlfn.", Qt::CaseInsensitive) == 0 ? AName.mid(6) : AName;
}

}  // namespace

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::SearchSorted(QStringView AName) const
{
  // Gives the first entry not below AName, which may be a later name or the end, hence the
  // equality test that follows.
  auto It = std::lower_bound(FSortedItems.begin(), FSortedItems.end(), AName,
                             [](ThxSpreadSheetFunctionInfo* A, QStringView B) { return CompareNames(A->Name, B) < 0; });
  return It != FSortedItems.end() && CompareNames((*It)->Name, AName) == 0 ? *It : nullptr;
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::FindInfoByName(QStringView AName) const
{
  // A const method cannot sort, and the assertion is gone in builds without asserts, so the caller
  // must run EnsureSorted first.
  Q_ASSERT(FSorted);
  return SearchSorted(WithoutXlfnPrefix(AName));
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::GetInfoByName(QStringView AName)
{
  AName = WithoutXlfnPrefix(AName);
  // Comes before the table of answers is read, because sorting is what empties it after a change.
  if (!FSorted) Sort();
  // Formulas name the same few functions over and over: each text is searched for once.
  const std::u16string_view key(AName.utf16(), size_t(AName.size()));
  // The key is case-sensitive, unlike the search: "sum" and "SUM" are remembered separately with
  // the same answer. A remembered nullptr is returned as well.
  if (const auto lookup = FLookups.find(key); lookup != FLookups.end()) return lookup->second;
  ThxSpreadSheetFunctionInfo* result = SearchSorted(AName);
  if (FLookups.size() >= 4096) FLookups.clear();  // texts of unknown names do not pile up
  FLookups.emplace(std::u16string(key), result);
  return result;
}

void ThxSpreadSheetFunctionsRepository::Remove(const hxResourceString& AName)
{
  auto It = std::find_if(FItems.begin(), FItems.end(), [&](const auto& A) { return A->NamePtr == &AName; });
  if (It == FItems.end()) return;
  // Destroys the entry, so pointers handed out earlier become invalid. FSortedItems still holds
  // one until the next Sort, which the cleared flag forces before GetInfoByName searches.
  FItems.erase(It);
  FSorted = false;
}

void ThxSpreadSheetFunctionsRepository::TranslationChanged(const ThxSpreadSheetFormatSettings* ASettings)
{
  // Every workbook reports its settings when it is made or loaded, nearly always with the names
  // the functions already have: the order is rebuilt only when a name did change.
  bool changed = false;
  for (const auto& info : FItems) {
    const QString before = info->Name;
    // Kept out of the || below, which would stop updating the remaining names after the first
    // change.
    info->UpdateInfo(ASettings);
    changed = changed || info->Name != before;
  }
  if (changed || !FSorted) Sort();
}

bool ThxSpreadSheetFunctionsRepository::HasFunctions(ThxSpreadSheetFunctionType AType) const
{
  // Only functions with a procedure count: a category of names that are not calculated gives
  // false.
  return std::any_of(FItems.begin(), FItems.end(), [&](const auto& A) { return A->TypeID == AType && A->IsValid(); });
}

void ThxSpreadSheetFunctionsRepository::Clear()
{
  FItems.clear();
  FSortedItems.clear();
  // FLookups still holds pointers to the destroyed entries; the cleared flag makes the next
  // GetInfoByName sort, and so empty it, before reading it.
  FSorted = false;
}
