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

QString ThxSpreadSheetFunctionInfo::GetPrefix() const { return GPrefixes[PrefixID == 1 ? 1 : 0]; }

QString ThxSpreadSheetFunctionInfo::ToString() const
{
  QString S = Name;
  if (!ParamInfo) return S + QStringLiteral("(?)");
  S += u'(';
  const QString AArray = hxCoreLoadLocalizedResString(sfnParamArray);
  const QString AValue = hxCoreLoadLocalizedResString(sfnParamValue);
  const std::vector<ThxSpreadSheetFunctionParamKind>& AKinds = *ParamInfo;
  for (size_t I = 0; I < AKinds.size(); ++I) {
    const ThxSpreadSheetFunctionParamKind K = AKinds[I];
    const bool AOptional = K == fpkNonRequiredValue || K == fpkNonRequiredArray || K == fpkNonRequiredUnlimited;
    if (AOptional) S += u'[';
    S += (K == fpkArray || K == fpkNonRequiredArray) ? AArray : AValue;
    S += QString::number(int(I) + 1);
    if (AOptional) S += u']';
    if (K == fpkUnlimited || K == fpkNonRequiredUnlimited)
      S += QStringLiteral(", ...");
    else if (I + 1 < AKinds.size())
      S += QStringLiteral(", ");
  }
  return S + u')';
}

void ThxSpreadSheetFunctionInfo::UpdateInfo(const ThxSpreadSheetFormatSettings* ASettings)
{
  if (!NamePtr) return;
  Name = ASettings ? ASettings->GetFunctionName(*NamePtr) : hxCoreLoadLocalizedResString(*NamePtr).toUpper();
}

ThxSpreadSheetFunctionsRepository& hxSpreadSheetGetFunctionsRepository()
{
  static ThxSpreadSheetFunctionsRepository ARepository;
  return ARepository;
}

namespace {
// Everything registration sets on an entry, then its derived data.
void FillInfo(ThxSpreadSheetFunctionInfo& AInfo, const hxResourceString& AName, ThxSpreadSheetFunction AProc,
              ThxSpreadSheetFunctionParamInfo AParamInfo, ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
              ThxSpreadSheetFunctionType AType, const hxResourceString* ADescription, int APrefixID,
              bool AAvailableInContainerControls)
{
  AInfo.NamePtr = &AName;
  AInfo.DescriptionPtr = ADescription;
  AInfo.PrefixID = APrefixID;
  AInfo.Proc = AProc;
  AInfo.ParamInfo = std::move(AParamInfo);
  AInfo.ResultKind = AResultKind;
  AInfo.Token = quint16(AToken);
  AInfo.TypeID = AType;
  AInfo.AvailableInContainerControls = AAvailableInContainerControls;
  AInfo.IsUnknown = false;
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
  if (!ADescription) ADescription = hxSpreadSheetFindFunctionDescription(AName);
  ThxSpreadSheetFunctionInfo* AInfo = GetInfoByName(hxCoreLoadLocalizedResString(AName).toUpper());
  if (!AInfo)
    return AddItem(AName, AProc, std::move(AParamInfo), AResultKind, AToken, AType, ADescription, APrefixID,
                   AAvailableInContainerControls);
  FillInfo(*AInfo, AName, AProc, std::move(AParamInfo), AResultKind, AToken, AType, ADescription, APrefixID,
           AAvailableInContainerControls);
  FSorted = false;
  return AInfo;
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::AddItem(const hxResourceString& AName, ThxSpreadSheetFunction AProc,
                                                                        ThxSpreadSheetFunctionParamInfo AParamInfo,
                                                                        ThxSpreadSheetFunctionResultKind AResultKind, int AToken,
                                                                        ThxSpreadSheetFunctionType AType,
                                                                        const hxResourceString* ADescription, int APrefixID,
                                                                        bool AAvailableInContainerControls)
{
  auto AInfo = std::make_unique<ThxSpreadSheetFunctionInfo>();
  FillInfo(*AInfo, AName, AProc, std::move(AParamInfo), AResultKind, AToken, AType,
           ADescription ? ADescription : hxSpreadSheetFindFunctionDescription(AName), APrefixID,
           AAvailableInContainerControls);
  FSorted = false;
  FItems.push_back(std::move(AInfo));
  return FItems.back().get();
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::AddUnknown(const QString& AName, ThxSpreadSheetFunctionType AType)
{
  auto AInfo = std::make_unique<ThxSpreadSheetFunctionInfo>();
  AInfo->Name = AName;
  AInfo->TypeID = AType;
  AInfo->Token = hxSpreadSheetNoBiffToken;
  AInfo->IsUnknown = true;
  FSorted = false;
  FItems.push_back(std::move(AInfo));
  return FItems.back().get();
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::GetInfoByID(int AID) const
{
  for (const auto& AInfo : FItems)
    if (AInfo->Token == AID && !AInfo->IsUnknown) return AInfo.get();
  return nullptr;
}

void ThxSpreadSheetFunctionsRepository::Sort()
{
  FLookups.clear();
  FSortedItems.clear();
  FSortedItems.reserve(FItems.size());
  for (const auto& AInfo : FItems) FSortedItems.push_back(AInfo.get());
  std::stable_sort(FSortedItems.begin(), FSortedItems.end(), [](ThxSpreadSheetFunctionInfo* A, ThxSpreadSheetFunctionInfo* B) {
    return CompareNames(A->Name, B->Name) < 0;
  });
  FSorted = true;
}

ThxSpreadSheetFunctionInfo* ThxSpreadSheetFunctionsRepository::GetInfoByName(QStringView AName)
{
  if (AName.length() > 6 && AName.left(6).compare(u"_xlfn.", Qt::CaseInsensitive) == 0) AName = AName.mid(6);
  if (!FSorted) Sort();
  // Formulas name the same few functions over and over: each text is searched for once.
  const std::u16string_view AKey(AName.utf16(), size_t(AName.size()));
  if (const auto ALookup = FLookups.find(AKey); ALookup != FLookups.end()) return ALookup->second;
  auto It = std::lower_bound(FSortedItems.begin(), FSortedItems.end(), AName,
                             [](ThxSpreadSheetFunctionInfo* A, QStringView B) { return CompareNames(A->Name, B) < 0; });
  ThxSpreadSheetFunctionInfo* AResult = It != FSortedItems.end() && CompareNames((*It)->Name, AName) == 0 ? *It : nullptr;
  if (FLookups.size() >= 4096) FLookups.clear();  // texts of unknown names do not pile up
  FLookups.emplace(std::u16string(AKey), AResult);
  return AResult;
}

void ThxSpreadSheetFunctionsRepository::Remove(const hxResourceString& AName)
{
  auto It = std::find_if(FItems.begin(), FItems.end(), [&](const auto& A) { return A->NamePtr == &AName; });
  if (It == FItems.end()) return;
  FItems.erase(It);
  FSorted = false;
}

void ThxSpreadSheetFunctionsRepository::TranslationChanged(const ThxSpreadSheetFormatSettings* ASettings)
{
  FSorted = false;
  for (const auto& AInfo : FItems) AInfo->UpdateInfo(ASettings);
  Sort();
}

bool ThxSpreadSheetFunctionsRepository::HasFunctions(ThxSpreadSheetFunctionType AType) const
{
  return std::any_of(FItems.begin(), FItems.end(), [&](const auto& A) { return A->TypeID == AType && A->IsValid(); });
}

bool ThxSpreadSheetFunctionsRepository::SetProc(const hxResourceString& AName, ThxSpreadSheetFunction AProc)
{
  for (const auto& AInfo : FItems)
    if (AInfo->NamePtr == &AName) {
      AInfo->Proc = AProc;
      return true;
    }
  return false;
}

void ThxSpreadSheetFunctionsRepository::InstallProcs(
    ThxSpreadSheetFunctionType AType, std::initializer_list<std::pair<const char*, ThxSpreadSheetFunction>> AProcs)
{
  for (const auto& [name, proc] : AProcs) {
    const QString text = QString::fromLatin1(name);
    for (int i = 0; i < Count(); ++i) {
      ThxSpreadSheetFunctionInfo* info = Items(i);
      if (info->TypeID == AType && info->NamePtr && info->NamePtr->Default.compare(text, Qt::CaseInsensitive) == 0)
        info->Proc = proc;
    }
  }
}

void ThxSpreadSheetFunctionsRepository::Clear()
{
  FItems.clear();
  FSortedItems.clear();
  FSorted = false;
}
