// Interned cell texts: plain strings and formatted (rich text) strings whose runs give the font from
// a character position on, the workbook's table of them, and the cache of laid-out rich texts used
// for painting.
//
// Stream layout of a shared string (hxStreamWriter encodings): Kind Integer (0 plain, 1 formatted;
// written by SaveToStream, read by the table's LoadItemFromStream), Length Integer (UTF-16 units),
// the units (nothing for a length of 0 or less, which reads as the empty string); a formatted string
// continues with the run count (Integer) and per run its StartIndex (Integer) and a font block (see
// spreadsheet_cell_style_handles.h); run tags are not stored.
#pragma once

#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ThxSpreadSheetSharedStringTable;

class ThxSpreadSheetSharedString : public hxPooledItem {
public:
  explicit ThxSpreadSheetSharedString(const QString& AValue = QString()) : FValue(AValue) {}

  const QString& Value() const { return FValue; }
  // The table the string belongs to or is being read into (nil for a stand-alone string).
  ThxSpreadSheetSharedStringTable* Table() const { return FTable; }

  // 0 plain, 1 formatted.
  virtual int Kind() const { return 0; }
  // A new empty string of the same class with the given value.
  virtual std::unique_ptr<ThxSpreadSheetSharedString> CreateObject(const QString& AValue) const;
  // Reads everything after the kind.
  virtual void LoadFromStream(hxStreamReader& AReader);
  virtual void SaveToStream(hxStreamWriter& AWriter) const;

  // Same class and the same value (case-sensitive).
  bool IsEqual(const hxPooledItem& AOther) const override;

  // Releases one reference of each of the ACount strings, as Release called on each in that order
  // would. Where most are the last references of strings spread over memory (the texts of a sheet
  // that goes), each string, its text and its table's links are fetched into the cache a few
  // strings ahead of their freeing, so that the fetches overlap instead of coming one after
  // another.
  static void ReleaseEach(ThxSpreadSheetSharedString* const* AStrings, std::size_t ACount) noexcept;

protected:
  std::uint32_t CalculateKey() const override;
  void SetValue(const QString& AValue);
  void SetTable(ThxSpreadSheetSharedStringTable* ATable) { FTable = ATable; }

private:
  friend class ThxSpreadSheetSharedStringTable;

  QString FValue;
  ThxSpreadSheetSharedStringTable* FTable = nullptr;
};

// A run of a formatted string: the font from the 1-based character FStartIndex on, up to the next
// run or the end of the text. A run without a font stands for the cell's own font.
class ThxSpreadSheetFormattedSharedStringRun {
public:
  ThxSpreadSheetFormattedSharedStringRun() = default;
  ThxSpreadSheetFormattedSharedStringRun(int AStartIndex, ThxSpreadSheetFontHandle* AFontHandle, quintptr ATag = 0)
    : FStartIndex(AStartIndex), FFontHandle(AFontHandle), FTag(ATag)
  {
  }

  int StartIndex() const { return FStartIndex; }
  void SetStartIndex(int AValue) { FStartIndex = AValue; }
  ThxSpreadSheetFontHandle* FontHandle() const { return FFontHandle.Get(); }
  void SetFontHandle(ThxSpreadSheetFontHandle* AValue) { hxHashUtilsAssignItem(FFontHandle, AValue); }
  quintptr Tag() const { return FTag; }
  void SetTag(quintptr AValue) { FTag = AValue; }

  void Assign(const ThxSpreadSheetFormattedSharedStringRun& ASource);
  void Offset(int ADelta) { FStartIndex += ADelta; }

private:
  int FStartIndex = 0;
  Ref<ThxSpreadSheetFontHandle> FFontHandle;
  quintptr FTag = 0;
};

class ThxSpreadSheetFormattedSharedStringRuns {
public:
  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetFormattedSharedStringRun& Items(int AIndex) const { return *FItems[std::size_t(AIndex)]; }

  // An empty run appended.
  ThxSpreadSheetFormattedSharedStringRun& Add();
  // A run appended with a reference on the font.
  ThxSpreadSheetFormattedSharedStringRun& Add(int AStartIndex, ThxSpreadSheetFontHandle* AFontHandle, quintptr ATag = 0);
  // Copies of all runs of ASource appended.
  void Append(const ThxSpreadSheetFormattedSharedStringRuns& ASource);
  void Assign(const ThxSpreadSheetFormattedSharedStringRuns& ASource);
  void Offset(int ADelta);
  void Delete(int AIndex) { FItems.erase(FItems.begin() + AIndex); }
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<ThxSpreadSheetFormattedSharedStringRun>> FItems;
};

class ThxSpreadSheetFormattedSharedString : public ThxSpreadSheetSharedString {
public:
  using ThxSpreadSheetSharedString::ThxSpreadSheetSharedString;

  ThxSpreadSheetFormattedSharedStringRuns& Runs() { return FRuns; }
  const ThxSpreadSheetFormattedSharedStringRuns& Runs() const { return FRuns; }

  int Kind() const override { return 1; }
  std::unique_ptr<ThxSpreadSheetSharedString> CreateObject(const QString& AValue) const override;
  void LoadFromStream(hxStreamReader& AReader) override;
  void SaveToStream(hxStreamWriter& AWriter) const override;

  // Re-bases the run fonts when the cell's font changes from AOldFont to ANewFont: each run's font
  // takes the attributes in which ANewFont differs from AOldFont (charset, colour, name unless only
  // the case of ASCII letters differs, pitch, script, size) and gains or loses the styles that
  // differ. The fonts are interned in the table's font pool (or in the pool of the run's font for a
  // string without table). A string of a table is shared by every cell that holds it, so it is left
  // as it is: the result is a re-based copy interned in the table. A stand-alone string changes in
  // place and is the result itself.
  Ref<ThxSpreadSheetSharedString> UpdateRunFonts(const ThxSpreadSheetFontHandle* AOldFont,
                                                 const ThxSpreadSheetFontHandle* ANewFont);

  // The plain equality, the same run count and pairwise the same start index and font object.
  bool IsEqual(const hxPooledItem& AOther) const override;

protected:
  // The value's key, then per run its start index and its font's key (0 for a run without font).
  std::uint32_t CalculateKey() const override;

private:
  ThxSpreadSheetFormattedSharedStringRuns FRuns;
};

class ThxSpreadSheetSharedStringTable : public hxInternPool {
public:
  explicit ThxSpreadSheetSharedStringTable(ThxSpreadSheetFonts* AFontTable) : FFontTable(AFontTable) {}
  ~ThxSpreadSheetSharedStringTable() override { Clear(); }

  // The pool of the run fonts (not owned).
  ThxSpreadSheetFonts* FontTable() const { return FFontTable; }

  // Interns a plain string with that value.
  Ref<ThxSpreadSheetSharedString> Add(const QString& AValue);
  // The key of a plain string of that value.
  static std::uint32_t KeyOf(const QString& AValue) { return hxKeyBuilder().AddString(AValue).Key(); }
  // Interns a plain string with that value whose key (KeyOf) the caller has already computed.
  Ref<ThxSpreadSheetSharedString> Add(const QString& AValue, std::uint32_t AKey);
  // A hint that a plain string of that value (or key) is added soon (see hxInternPool::Prefetch).
  void Prefetch(const QString& AValue, int AStep) const { hxInternPool::Prefetch(KeyOf(AValue), AStep); }
  using hxInternPool::Prefetch;
  // Interns a string object (plain or formatted); an offered object that loses to an equal one is
  // freed when nobody else holds it.
  Ref<ThxSpreadSheetSharedString> Add(std::unique_ptr<ThxSpreadSheetSharedString> AString);
  Ref<ThxSpreadSheetSharedString> Add(const Ref<ThxSpreadSheetSharedString>& AString);
  // Reads the kind, an object of that kind and interns it.
  Ref<ThxSpreadSheetSharedString> LoadItemFromStream(hxStreamReader& AReader);
  // The number of string objects in the table.
  int UniqueCount() const { return ItemCount(); }

  // An empty string of a kind (non-zero: formatted, else plain) attached to the table.
  virtual std::unique_ptr<ThxSpreadSheetSharedString> CreateStringObject(int AKind);

private:
  ThxSpreadSheetFonts* FFontTable;
};

// What the rich-text service lays out for a formatted string; the cache owns it.
class ThxSpreadSheetFormattedSharedStringRender {
public:
  virtual ~ThxSpreadSheetFormattedSharedStringRender() = default;
};

// Laid-out rich texts by (string, default font) identity, at most Capacity entries; when a new one
// makes more, the oldest entry goes (insertion order: a lookup does not renew an entry).
class ThxSpreadSheetFormattedSharedStringCache {
public:
  static constexpr int Capacity = 128;

  // A key holds counted references to the string and the font.
  class TKey {
  public:
    TKey(ThxSpreadSheetSharedString* AString, ThxSpreadSheetFontHandle* AFont) : FString(AString), FFont(AFont) {}
    ThxSpreadSheetSharedString* String() const { return FString.Get(); }
    ThxSpreadSheetFontHandle* Font() const { return FFont.Get(); }
    friend bool operator==(const TKey& A, const TKey& B) { return A.FString == B.FString && A.FFont == B.FFont; }

  private:
    Ref<ThxSpreadSheetSharedString> FString;
    Ref<ThxSpreadSheetFontHandle> FFont;
  };

  ThxSpreadSheetFormattedSharedStringCache() = default;
  ~ThxSpreadSheetFormattedSharedStringCache() { Clear(); }
  ThxSpreadSheetFormattedSharedStringCache(const ThxSpreadSheetFormattedSharedStringCache&) = delete;
  ThxSpreadSheetFormattedSharedStringCache& operator=(const ThxSpreadSheetFormattedSharedStringCache&) = delete;

  int Count() const { return int(FList.size()); }

  // Takes ARender; when the key is already present ARender is freed.
  void AddRender(ThxSpreadSheetSharedString* AString, ThxSpreadSheetFontHandle* ADefaultFontHandle,
                 std::unique_ptr<ThxSpreadSheetFormattedSharedStringRender> ARender);
  bool TryGetRender(ThxSpreadSheetSharedString* AString, ThxSpreadSheetFontHandle* ADefaultFontHandle,
                    ThxSpreadSheetFormattedSharedStringRender*& ARender) const;
  void RemoveItems(ThxSpreadSheetFontHandle* ADefaultFontHandle);
  void RemoveItems(ThxSpreadSheetSharedString* AString);
  void Clear();

private:
  struct TEntry {
    TKey Key;
    std::unique_ptr<ThxSpreadSheetFormattedSharedStringRender> Render;
  };
  using TList = std::list<TEntry>;
  using TIdentity = std::pair<const void*, const void*>;
  // Identity hash of a key: the string's hash XOR the font's.
  struct THash {
    std::size_t operator()(const TIdentity& AKey) const noexcept
    {
      return std::hash<const void*>()(AKey.first) ^ std::hash<const void*>()(AKey.second);
    }
  };
  void Erase(TList::iterator AEntry);

  TList FList;                                                  // in insertion order
  std::unordered_map<TIdentity, TList::iterator, THash> FItems;  // by identity
};
