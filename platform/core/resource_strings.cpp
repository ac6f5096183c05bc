/*
 * Collects products' text lists and resolves a resource string to the active localizer's text or
 * its own default. Registration runs a product's procedure into a private list, then copies that
 * list into the product's merged one and into an index keyed by resource string address. Loading
 * goes from that address to an identifier and from there to the localizer, so a string must be
 * registered before it can be translated. Changes of localizer, or of the active map localizer's
 * texts, are passed on to the listeners. The formatting functions at the end fill placeholders in
 * the resolved text.
 */
#include "platform/core/resource_strings.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// ThxProductResourceStrings

void ThxProductResourceStrings::Add(const QString& AIdentifier, const hxResourceString* AResString)
{
  if (AResString)
    FItems.push_back({AIdentifier, AResString});
}

void ThxProductResourceStrings::Add(const hxResourceString* AResString)
{
  // The check has to come before Name is read; the overload called here tests the pointer again
  // for its direct callers.
  if (AResString)
    Add(QString::fromLatin1(AResString->Name), AResString);
}

int ThxProductResourceStrings::IndexOf(const QString& AIdentifier) const
{
  // Add accepts duplicate identifiers, so the earliest entry wins here and in Find.
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Identifier == AIdentifier)
      return static_cast<int>(I);
  return -1;
}

const hxResourceString* ThxProductResourceStrings::Find(const QString& AIdentifier) const
{
  const int AIndex = IndexOf(AIdentifier);
  return AIndex >= 0 ? FItems[static_cast<size_t>(AIndex)].ResString : nullptr;
}

// ---------------------------------------------------------------------------------------------
// ThxResourceStringsMapLocalizer

ThxResourceStringsMapLocalizer::~ThxResourceStringsMapLocalizer()
{
  // A localizer that goes away must not stay active.
  ThxResourceStringsRepository& ARepository = hxResourceStringsRepository();
  if (ARepository.Localizer() == this)
    ARepository.SetLocalizer(nullptr);
}

// AText is left untouched when the identifier is unknown.
bool ThxResourceStringsMapLocalizer::GetLocalizedString(const QString& AIdentifier, QString& AText) const
{
  const auto AIt = FTexts.constFind(AIdentifier);
  if (AIt == FTexts.constEnd())
    return false;
  AText = AIt.value();
  return true;
}

void ThxResourceStringsMapLocalizer::SetText(const QString& AIdentifier, const QString& AText)
{
  // An existing text for the identifier is replaced, and the change is announced even if the new
  // text equals the old one.
  FTexts.insert(AIdentifier, AText);
  Changed();
}

void ThxResourceStringsMapLocalizer::RemoveText(const QString& AIdentifier)
{
  // Removing an unknown identifier changes nothing, so listeners are not disturbed.
  if (FTexts.remove(AIdentifier) > 0)
    Changed();
}

void ThxResourceStringsMapLocalizer::Clear()
{
  if (FTexts.isEmpty())
    return;
  FTexts.clear();
  Changed();
}

// Edits to an inactive localizer stay silent because they cannot affect any loaded text;
// SetLocalizer notifies when it becomes active.
void ThxResourceStringsMapLocalizer::Changed()
{
  ThxResourceStringsRepository& ARepository = hxResourceStringsRepository();
  if (ARepository.Localizer() == this)
    ARepository.TranslationChanged();
}

// ---------------------------------------------------------------------------------------------
// ThxResourceStringsRepository

ThxResourceStringsRepository::~ThxResourceStringsRepository() = default;

// The result points into the FProducts vector, so adding or erasing a product can invalidate it.
ThxResourceStringsRepository::TProduct* ThxResourceStringsRepository::FindProductItem(const QString& AProductName)
{
  for (TProduct& AProduct : FProducts)
    if (AProduct.Merged.Name() == AProductName)
      return &AProduct;
  return nullptr;
}

const ThxResourceStringsRepository::TProduct* ThxResourceStringsRepository::FindProductItem(
  const QString& AProductName) const
{
  for (const TProduct& AProduct : FProducts)
    if (AProduct.Merged.Name() == AProductName)
      return &AProduct;
  return nullptr;
}

void ThxResourceStringsRepository::RegisterProduct(const QString& AProductName, ThxAddResourceStringsProc AProc)
{
  if (!AProc)
    return;
  TProduct* AProduct = FindProductItem(AProductName);
  if (!AProduct) {
    FProducts.emplace_back(AProductName);
    // Taken after emplace_back, since growing the vector may move the products.
    AProduct = &FProducts.back();
  }
  // The same procedure is matched per product: it may still be registered under another product
  // name.
  for (const TRegistration& ARegistration : AProduct->Registrations)
    if (ARegistration.Proc == AProc)
      return;
  // Each procedure keeps its own list beside the merged one, so that unregistering can take out
  // exactly its texts. AProduct points into FProducts, so AProc must not register or unregister
  // products while it runs.
  TRegistration ARegistration{AProc, ThxProductResourceStrings(AProductName)};
  AProc(ARegistration.Strings);
  for (int I = 0; I < ARegistration.Strings.Count(); ++I) {
    AProduct->Merged.Add(ARegistration.Strings.Identifiers(I), ARegistration.Strings.ResStrings(I));
    // The index holds one identifier per resource string: if the same address is registered again,
    // the later identifier replaces the earlier.
    FIndex.insert(ARegistration.Strings.ResStrings(I), ARegistration.Strings.Identifiers(I));
  }
  AProduct->Registrations.push_back(std::move(ARegistration));
}

void ThxResourceStringsRepository::UnRegisterProduct(const QString& AProductName, ThxAddResourceStringsProc AProc)
{
  const auto AIt = std::find_if(FProducts.begin(), FProducts.end(),
                                [&](const TProduct& AItem) { return AItem.Merged.Name() == AProductName; });
  if (AIt == FProducts.end())
    return;
  TProduct& AProduct = *AIt;
  if (AProc) {
    const auto ARegIt = std::find_if(AProduct.Registrations.begin(), AProduct.Registrations.end(),
                                     [&](const TRegistration& AItem) { return AItem.Proc == AProc; });
    if (ARegIt == AProduct.Registrations.end())
      return;
    AProduct.Registrations.erase(ARegIt);
  } else
    AProduct.Registrations.clear();

  // A product exists only while it has registrations. AProduct refers to the erased element, so it
  // must not be used after this.
  if (AProduct.Registrations.empty())
    FProducts.erase(AIt);
  else {
    // The merged list is built anew from the saved lists of the remaining registrations, in their
    // order; the procedures are not run again.
    AProduct.Merged = ThxProductResourceStrings(AProductName);
    for (const TRegistration& ARegistration : AProduct.Registrations)
      for (int I = 0; I < ARegistration.Strings.Count(); ++I)
        AProduct.Merged.Add(ARegistration.Strings.Identifiers(I), ARegistration.Strings.ResStrings(I));
  }
  // A full rebuild rather than removal of single keys: a resource string shared by products A and
  // B must stay indexed through B when A goes.
  RebuildIndex();
}

void ThxResourceStringsRepository::RebuildIndex()
{
  FIndex.clear();
  for (const TProduct& AProduct : FProducts)
    for (int I = 0; I < AProduct.Merged.Count(); ++I)
      FIndex.insert(AProduct.Merged.ResStrings(I), AProduct.Merged.Identifiers(I));
}

QStringList ThxResourceStringsRepository::ProductNames() const
{
  QStringList AResult;
  for (const TProduct& AProduct : FProducts)
    AResult.append(AProduct.Merged.Name());
  return AResult;
}

// The pointer refers to a list inside FProducts; don't keep it across registering or
// unregistering.
const ThxProductResourceStrings* ThxResourceStringsRepository::FindProduct(const QString& AProductName) const
{
  const TProduct* AProduct = FindProductItem(AProductName);
  return AProduct ? &AProduct->Merged : nullptr;
}

QStringList ThxResourceStringsRepository::ProductIdentifiers(const QString& AProductName) const
{
  QStringList AResult;
  if (const ThxProductResourceStrings* AProduct = FindProduct(AProductName))
    for (int I = 0; I < AProduct->Count(); ++I)
      AResult.append(AProduct->Identifiers(I));
  return AResult;
}

bool ThxResourceStringsRepository::IsRegistered(const hxResourceString& AResString) const
{
  // Identity is the object's address, so a copy with the same Name and Default does not count as
  // registered.
  return FIndex.contains(&AResString);
}

QString ThxResourceStringsRepository::IdentifierOf(const hxResourceString& AResString) const
{
  return FIndex.value(&AResString);
}

void ThxResourceStringsRepository::SetLocalizer(IhxResourceStringsLocalizer* ALocalizer)
{
  if (FLocalizer == ALocalizer)
    return;
  // Stored before notifying, so that listeners reloading their texts already get them from the new
  // localizer.
  FLocalizer = ALocalizer;
  TranslationChanged();
}

void ThxResourceStringsRepository::TranslationChanged()
{
  // A listener may remove itself (or others) while being told: walk a copy and skip the removed.
  const std::vector<IhxResourceStringsListener*> AListeners = FListeners;
  // Listeners added during the walk are not in the copy and are first told at the next change.
  for (IhxResourceStringsListener* AListener : AListeners)
    if (std::find(FListeners.begin(), FListeners.end(), AListener) != FListeners.end())
      AListener->TranslationChanged();
}

void ThxResourceStringsRepository::AddListener(IhxResourceStringsListener* AListener)
{
  if (AListener && std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end())
    FListeners.push_back(AListener);
}

void ThxResourceStringsRepository::RemoveListener(IhxResourceStringsListener* AListener)
{
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), AListener), FListeners.end());
}

QString ThxResourceStringsRepository::LoadString(const hxResourceString& AResString) const
{
  // Each failed step, whether no localizer, an unregistered string or an unknown identifier, falls
  // through to the default text.
  if (FLocalizer) {
    const auto AIt = FIndex.constFind(&AResString);
    if (AIt != FIndex.constEnd()) {
      QString AText;
      if (FLocalizer->GetLocalizedString(AIt.value(), AText))
        return AText;
    }
  }
  return AResString.Default;
}

// Created on the first call, so static initializers may register products whatever order they run
// in.
ThxResourceStringsRepository& hxResourceStringsRepository()
{
  // Never destroyed, so that localizers and listeners that outlive it at shutdown stay safe.
  static ThxResourceStringsRepository* const ARepository = new ThxResourceStringsRepository;
  return *ARepository;
}

QString hxCoreLoadLocalizedResString(const hxResourceString& AResString)
{
  return hxResourceStringsRepository().LoadString(AResString);
}

// ---------------------------------------------------------------------------------------------
// Placeholders

QString hxFormatMessage(const QString& AFormat, const QVariantList& AArgs)
{
  QString AResult;
  AResult.reserve(AFormat.size() + 16);
  qsizetype AArg = 0;  // next argument
  const qsizetype ALength = AFormat.size();
  for (qsizetype I = 0; I < ALength; ++I) {
    const QChar C = AFormat[I];
    // A percent sign at the very end has no specifier and is copied as text.
    if (C != u'%' || I + 1 >= ALength) {
      AResult.append(C);
      continue;
    }
    // Lowercasing makes %D and %S work like %d and %s.
    const QChar ASpec = AFormat[I + 1].toLower();
    if (ASpec == u'%') {
      AResult.append(u'%');
      ++I;
      continue;
    }
    // Only the percent sign is copied; the following characters go through the loop as plain text.
    // Widths and precisions are thus not parsed: "%5d" comes out unchanged and uses no argument.
    if (ASpec != u's' && ASpec != u'd' && ASpec != u'u' && ASpec != u'x' && ASpec != u'f' && ASpec != u'g') {
      AResult.append(C);
      continue;
    }
    if (AArg >= AArgs.size()) {
      // No argument left: the placeholder stays as it stands.
      AResult.append(C);
      continue;
    }
    // Both counters advance only once an argument is certain. With "%d of %s" and the single
    // argument 3, the result is "3 of %s".
    const QVariant& AValue = AArgs[AArg++];
    ++I;
    switch (ASpec.unicode()) {
      case u'd':
        AResult.append(QString::number(AValue.toLongLong()));
        break;
      case u'u':
        AResult.append(QString::number(AValue.toULongLong()));
        break;
      case u'x':
        // Hexadecimal digits come out in upper case without a prefix: 255 gives "FF".
        AResult.append(QString::number(AValue.toULongLong(), 16).toUpper());
        break;
      case u'f':
      case u'g':
        // Both specifiers use up to 15 significant digits without trailing zeros, so 2.5 gives
        // "2.5" for %f too, not "2.500000".
        AResult.append(QString::number(AValue.toDouble(), 'g', 15));
        break;
      default:
        AResult.append(AValue.toString());
        break;
    }
  }
  return AResult;
}

QString hxFormatResString(const hxResourceString& AResString, const QVariantList& AArgs)
{
  return hxFormatMessage(hxCoreLoadLocalizedResString(AResString), AArgs);
}
