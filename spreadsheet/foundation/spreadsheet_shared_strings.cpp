/*
 * Keeps cell texts as reference-counted strings that a table interns, plain or with font runs, and
 * caches what rendering formatted ones produced. Text or a stream record enters through the table,
 * which ties the string to itself and passes it to the intern pool, where its key and IsEqual
 * decide what counts as the same string. The key is derived from the contents, so code that
 * changes a string outside a pool resets it, and changing the fonts of a pooled string goes
 * through a copy. Runs take their fonts from the table's font pool when there is one, which is why
 * a string needs its table before it is loaded.
 */
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <typeinfo>

// ---------------------------------------------------------------------------------------------
// Plain string

std::unique_ptr<ThxSpreadSheetSharedString> ThxSpreadSheetSharedString::CreateObject(const QString& AValue) const
{
  return std::make_unique<ThxSpreadSheetSharedString>(AValue);
}

void ThxSpreadSheetSharedString::SetValue(const QString& AValue)
{
  FValue = AValue;
  // The key is worked out from the contents, so a string outside a pool drops the old one here. A
  // string in a pool keeps its key.
  if (!Pool()) ResetKey();
}

void ThxSpreadSheetSharedString::LoadFromStream(hxStreamReader& AReader)
{
  // A length of 0 or less reads as the empty string.
  SetValue(AReader.ReadWideString());
}

void ThxSpreadSheetSharedString::SaveToStream(hxStreamWriter& AWriter) const
{
  // The kind comes first because LoadItemFromStream needs it to choose the class before a string
  // exists. LoadFromStream therefore starts at the text, not at the kind.
  AWriter.WriteInteger(Kind());
  AWriter.WriteWideString(FValue);
}

bool ThxSpreadSheetSharedString::IsEqual(const hxPooledItem& AOther) const
{
  // The exact types must match, so a formatted string without runs differs from a plain one with
  // the same text. The check also makes the casts here and in the formatted override valid.
  if (typeid(*this) != typeid(AOther)) return false;
  return FValue == static_cast<const ThxSpreadSheetSharedString&>(AOther).FValue;
}

// Must stay the same function that the table's Add uses for a bare text, or the lookup there would
// miss strings whose key was worked out here.
std::uint32_t ThxSpreadSheetSharedString::CalculateKey() const { return ThxSpreadSheetSharedStringTable::KeyOf(FValue); }

// Gives up one reference for each array entry. The entries must not be null, and the same string
// may occur several times if it holds that many references.
void ThxSpreadSheetSharedString::ReleaseEach(ThxSpreadSheetSharedString* const* AStrings, std::size_t ACount) noexcept
{
  // Three steps apart: the string is fetched, Distance strings later what its freeing touches (its
  // text's block, its table's links), and Distance strings later still it is released. Every
  // string read is still referenced, so only what is fetched can be stale, which is harmless.
  constexpr std::size_t Distance = 16;
  // The extra 2 * Distance rounds let the later steps finish. With 3 strings i runs from 0 to 34:
  // fetched at 0 to 2, examined at 16 to 18, released at 32 to 34.
  for (std::size_t i = 0; i < ACount + 2 * Distance; ++i) {
    if (i < ACount) __builtin_prefetch(AStrings[i], 1);
    if (i >= Distance && i - Distance < ACount) {
      const ThxSpreadSheetSharedString* string = AStrings[i - Distance];
      // Only the last reference frees the string, so otherwise its text and links are not worth
      // fetching. A string repeated within the window may still count 2 here and be freed
      // unfetched, which costs time only.
      if (string->RefCount() == 1) {
        __builtin_prefetch(const_cast<QString&>(string->FValue).data_ptr().d_ptr(), 1);
        if (const hxInternPool* pool = string->Pool()) pool->PrefetchUnlink(*string);
      }
    }
    if (i >= 2 * Distance) AStrings[i - 2 * Distance]->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// Runs

void ThxSpreadSheetFormattedSharedStringRun::Assign(const ThxSpreadSheetFormattedSharedStringRun& ASource)
{
  FStartIndex = ASource.FStartIndex;
  SetFontHandle(ASource.FontHandle());
  FTag = ASource.FTag;
}

// Each run is a heap object of its own, so the returned reference survives later additions that
// make the container grow.
ThxSpreadSheetFormattedSharedStringRun& ThxSpreadSheetFormattedSharedStringRuns::Add()
{
  FItems.push_back(std::make_unique<ThxSpreadSheetFormattedSharedStringRun>());
  return *FItems.back();
}

ThxSpreadSheetFormattedSharedStringRun& ThxSpreadSheetFormattedSharedStringRuns::Add(int AStartIndex,
                                                                                     ThxSpreadSheetFontHandle* AFontHandle,
                                                                                     quintptr ATag)
{
  FItems.push_back(std::make_unique<ThxSpreadSheetFormattedSharedStringRun>(AStartIndex, AFontHandle, ATag));
  return *FItems.back();
}

void ThxSpreadSheetFormattedSharedStringRuns::Append(const ThxSpreadSheetFormattedSharedStringRuns& ASource)
{
  // Adding to the list while walking it would invalidate the loop's iterators, so appending to
  // itself goes through a copy: runs a, b become a, b, a, b. The copy is a different object, so
  // the nested calls do not come back here.
  if (&ASource == this) {
    const ThxSpreadSheetFormattedSharedStringRuns copy = [&] {
      ThxSpreadSheetFormattedSharedStringRuns c;
      c.Append(ASource);
      return c;
    }();
    Append(copy);
    return;
  }
  FItems.reserve(FItems.size() + ASource.FItems.size());
  for (const auto& run : ASource.FItems) Add().Assign(*run);
}

void ThxSpreadSheetFormattedSharedStringRuns::Assign(const ThxSpreadSheetFormattedSharedStringRuns& ASource)
{
  // Clear would otherwise empty the source before it is copied.
  if (&ASource == this) return;
  Clear();
  Append(ASource);
}

void ThxSpreadSheetFormattedSharedStringRuns::Offset(int ADelta)
{
  for (auto& run : FItems) run->Offset(ADelta);
}

// ---------------------------------------------------------------------------------------------
// Formatted string

std::unique_ptr<ThxSpreadSheetSharedString> ThxSpreadSheetFormattedSharedString::CreateObject(const QString& AValue) const
{
  // Passes on the text only: the new string is formatted but has none of this one's runs.
  return std::make_unique<ThxSpreadSheetFormattedSharedString>(AValue);
}

void ThxSpreadSheetFormattedSharedString::LoadFromStream(hxStreamReader& AReader)
{
  ThxSpreadSheetSharedString::LoadFromStream(AReader);
  FRuns.Clear();
  const qint32 count = AReader.ReadInteger();
  // IsEqual compares run fonts by address. Without a font table each run below gets a new handle
  // of its own, which matches no run of another string.
  ThxSpreadSheetFonts* fonts = Table() ? Table()->FontTable() : nullptr;
  // A count of 0 or less leaves the string without runs.
  for (qint32 i = 0; i < count; ++i) {
    const int startIndex = AReader.ReadInteger();
    Ref<ThxSpreadSheetFontHandle> font;
    if (fonts) {
      font = fonts->CreateFromStream(AReader);
    } else {
      auto standAlone = std::make_unique<ThxSpreadSheetFontHandle>();
      standAlone->LoadFromStream(AReader);
      font = Ref<ThxSpreadSheetFontHandle>(standAlone.release());
    }
    FRuns.Add(startIndex, font.Get());
  }
  // The runs take part in the key too, so it is reset again now that they are complete.
  if (!Pool()) ResetKey();
}

void ThxSpreadSheetFormattedSharedString::SaveToStream(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetSharedString::SaveToStream(AWriter);
  AWriter.WriteInteger(FRuns.Count());
  for (int i = 0; i < FRuns.Count(); ++i) {
    const ThxSpreadSheetFormattedSharedStringRun& run = FRuns.Items(i);
    AWriter.WriteInteger(run.StartIndex());
    if (run.FontHandle()) {
      run.FontHandle()->SaveToStream(AWriter);
    } else {
      // A run of the cell's own font has no font of its own: the stream has no place for "none", so
      // the pool's default font stands in for it (a blank handle would read back as a font of size
      // 0 without a name).
      ThxSpreadSheetFontHandle standIn;
      if (Table() && Table()->FontTable())
        standIn.Assign(*Table()->FontTable()->DefaultFont());
      else
        standIn.Initialize(QStringLiteral("Calibri"), hxDefaultCharset, TFontStyles(), fpDefault, 11, clDefault);
      standIn.SaveToStream(AWriter);
    }
  }
}

namespace {

// Equal when the ASCII letters a-z are taken as A-Z (other characters must match exactly).
bool SameTextIgnoringAsciiCase(const QString& A, const QString& B)
{
  if (A.size() != B.size()) return false;
  for (qsizetype i = 0; i < A.size(); ++i) {
    char16_t a = A[i].unicode(), b = B[i].unicode();
    if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
    if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// Carries the difference between two cell fonts over to the runs: only attributes that differ
// between old and new are set, the rest stay the run's own. Going from size 11 to 14 makes a red
// run of size 11 or 20 a red run of size 14. The caller must go on with the returned string, which
// may be another object.
Ref<ThxSpreadSheetSharedString> ThxSpreadSheetFormattedSharedString::UpdateRunFonts(const ThxSpreadSheetFontHandle* AOldFont,
                                                                                    const ThxSpreadSheetFontHandle* ANewFont)
{
  if (!AOldFont || !ANewFont) return Ref<ThxSpreadSheetSharedString>(this);
  ThxSpreadSheetFormattedSharedString* target = this;
  std::unique_ptr<ThxSpreadSheetFormattedSharedString> copy;
  // A pooled string may be shared by other holders and its key covers its run fonts, so the
  // changes are made to a copy.
  if (Pool()) {
    copy = std::make_unique<ThxSpreadSheetFormattedSharedString>(Value());
    // The copy is later added through the pool's own Add, not the table's overload that sets the
    // table, so it is set here.
    copy->SetTable(Table());
    copy->FRuns.Assign(FRuns);
    target = copy.get();
  }
  ThxSpreadSheetFonts* fonts = Table() ? Table()->FontTable() : nullptr;
  // With old bold and new italic, a bold underlined run gains italic and loses bold, ending up
  // italic and underlined.
  const TFontStyles gained = ANewFont->Style() - AOldFont->Style();
  const TFontStyles lost = AOldFont->Style() - ANewFont->Style();
  for (int i = 0; i < target->FRuns.Count(); ++i) {
    ThxSpreadSheetFormattedSharedStringRun& run = target->FRuns.Items(i);
    ThxSpreadSheetFontHandle* runFont = run.FontHandle();
    if (!runFont) continue;
    // The handle may be shared with other runs, so a clone is changed and then interned.
    auto font = runFont->Clone();
    if (AOldFont->Charset() != ANewFont->Charset()) font->SetCharset(ANewFont->Charset());
    if (AOldFont->Color() != ANewFont->Color()) font->SetColor(ANewFont->Color());
    if (!SameTextIgnoringAsciiCase(AOldFont->Name(), ANewFont->Name())) font->SetName(ANewFont->Name());
    if (AOldFont->Pitch() != ANewFont->Pitch()) font->SetPitch(ANewFont->Pitch());
    if (AOldFont->Script() != ANewFont->Script()) font->SetScript(ANewFont->Script());
    if (AOldFont->Size() != ANewFont->Size()) font->SetSize(ANewFont->Size());
    font->SetStyle((font->Style() + gained) - lost);
    // Prefers the table's font pool, then the pool the run's font came from; with neither, the
    // clone stays a stand-alone handle.
    hxInternPool* pool = fonts ? static_cast<hxInternPool*>(fonts) : runFont->Pool();
    Ref<ThxSpreadSheetFontHandle> interned =
      pool ? pool->Add(std::move(font)) : Ref<ThxSpreadSheetFontHandle>(font.release());
    run.SetFontHandle(interned.Get());
  }
  if (!copy) {
    if (!Pool()) ResetKey();
    return Ref<ThxSpreadSheetSharedString>(this);
  }
  hxInternPool* table = Pool();
  // The pool may already hold an equal string, which can then be returned instead of the copy.
  return table->Add<ThxSpreadSheetSharedString>(std::move(copy));
}

bool ThxSpreadSheetFormattedSharedString::IsEqual(const hxPooledItem& AOther) const
{
  if (!ThxSpreadSheetSharedString::IsEqual(AOther)) return false;
  const auto& other = static_cast<const ThxSpreadSheetFormattedSharedString&>(AOther);
  if (FRuns.Count() != other.FRuns.Count()) return false;
  for (int i = 0; i < FRuns.Count(); ++i) {
    const auto& a = FRuns.Items(i);
    const auto& b = other.FRuns.Items(i);
    if (a.StartIndex() != b.StartIndex() || a.FontHandle() != b.FontHandle()) return false;
  }
  return true;
}

std::uint32_t ThxSpreadSheetFormattedSharedString::CalculateKey() const
{
  hxKeyBuilder key(ThxSpreadSheetSharedString::CalculateKey());
  for (int i = 0; i < FRuns.Count(); ++i) {
    const auto& run = FRuns.Items(i);
    // Uses the font's key where IsEqual compares the handle itself. Equal strings share handles,
    // so their keys agree; a run without a font counts as 0.
    key.AddInt(run.StartIndex(), 4).AddInt(run.FontHandle() ? run.FontHandle()->Key() : 0, 4);
  }
  return key.Key();
}

// ---------------------------------------------------------------------------------------------
// Table

std::unique_ptr<ThxSpreadSheetSharedString> ThxSpreadSheetSharedStringTable::CreateStringObject(int AKind)
{
  std::unique_ptr<ThxSpreadSheetSharedString> result;
  if (AKind != 0)
    result = std::make_unique<ThxSpreadSheetFormattedSharedString>();
  else
    result = std::make_unique<ThxSpreadSheetSharedString>();
  // Set before any loading, because a formatted string reaches the font table through it.
  result->FTable = this;
  return result;
}

Ref<ThxSpreadSheetSharedString> ThxSpreadSheetSharedStringTable::Add(const QString& AValue) { return Add(AValue, KeyOf(AValue)); }

// AKey must be KeyOf(AValue); with another key an equal string already in the table could be
// missed.
Ref<ThxSpreadSheetSharedString> ThxSpreadSheetSharedStringTable::Add(const QString& AValue, std::uint32_t AKey)
{
  // The common case of a value already there builds nothing; a new one is looked up once.
  ThxSpreadSheetSharedString candidate(AValue);
  candidate.SetKnownKey(AKey);
  return FindOrAdd(candidate, [&] {
    auto item = CreateStringObject(0);
    item->FValue = AValue;
    return item;
  });
}

Ref<ThxSpreadSheetSharedString> ThxSpreadSheetSharedStringTable::Add(std::unique_ptr<ThxSpreadSheetSharedString> AString)
{
  if (!AString) return nullptr;
  AString->FTable = this;
  return hxInternPool::Add(std::move(AString));
}

Ref<ThxSpreadSheetSharedString> ThxSpreadSheetSharedStringTable::Add(const Ref<ThxSpreadSheetSharedString>& AString)
{
  if (!AString) return nullptr;
  // Only a string in no pool is tied to this table; one already pooled keeps the table it has.
  if (!AString->Pool()) AString->FTable = this;
  return hxInternPool::Add(AString);
}

Ref<ThxSpreadSheetSharedString> ThxSpreadSheetSharedStringTable::LoadItemFromStream(hxStreamReader& AReader)
{
  const qint32 kind = AReader.ReadInteger();
  auto item = CreateStringObject(kind);
  item->LoadFromStream(AReader);
  // Added only after loading, since the key and the comparison depend on the contents just read.
  return Add(std::move(item));
}

// ---------------------------------------------------------------------------------------------
// Render cache

void ThxSpreadSheetFormattedSharedStringCache::AddRender(ThxSpreadSheetSharedString* AString,
                                                         ThxSpreadSheetFontHandle* ADefaultFontHandle,
                                                         std::unique_ptr<ThxSpreadSheetFormattedSharedStringRender> ARender)
{
  // The first render stored for a string and default font stays; a later one for the same pair is
  // dropped.
  const TIdentity identity(AString, ADefaultFontHandle);
  if (FItems.count(identity)) return;  // ARender is freed
  FList.push_back(TEntry{TKey(AString, ADefaultFontHandle), std::move(ARender)});
  FItems.emplace(identity, std::prev(FList.end()));
  // New entries go to the back and lookups do not reorder them, so the front is the one added
  // longest ago.
  if (int(FList.size()) > Capacity) Erase(FList.begin());
}

// The cache keeps ownership: the pointer is valid only until its entry is erased. On a miss
// ARender is null.
bool ThxSpreadSheetFormattedSharedStringCache::TryGetRender(ThxSpreadSheetSharedString* AString,
                                                            ThxSpreadSheetFontHandle* ADefaultFontHandle,
                                                            ThxSpreadSheetFormattedSharedStringRender*& ARender) const
{
  const auto it = FItems.find(TIdentity(AString, ADefaultFontHandle));
  ARender = it != FItems.end() ? it->second->Render.get() : nullptr;
  return it != FItems.end();
}

void ThxSpreadSheetFormattedSharedStringCache::Erase(TList::iterator AEntry)
{
  // The identity is read from the entry, so the map must be updated before the list frees it.
  FItems.erase(TIdentity(AEntry->Key.String(), AEntry->Key.Font()));
  FList.erase(AEntry);
}

void ThxSpreadSheetFormattedSharedStringCache::RemoveItems(ThxSpreadSheetFontHandle* ADefaultFontHandle)
{
  for (auto it = FList.begin(); it != FList.end();) {
    // Taken beforehand, because Erase invalidates the current position.
    auto next = std::next(it);
    if (it->Key.Font() == ADefaultFontHandle) Erase(it);
    it = next;
  }
}

// The map is keyed by string and font together, so finding all renders of one string takes a walk
// over the whole list.
void ThxSpreadSheetFormattedSharedStringCache::RemoveItems(ThxSpreadSheetSharedString* AString)
{
  for (auto it = FList.begin(); it != FList.end();) {
    auto next = std::next(it);
    if (it->Key.String() == AString) Erase(it);
    it = next;
  }
}

void ThxSpreadSheetFormattedSharedStringCache::Clear()
{
  // The map holds positions in the list, so it is emptied first.
  FItems.clear();
  FList.clear();
}
