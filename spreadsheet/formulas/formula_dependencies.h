// Which formulas read which cells: the dependency index of the controller's recalculation of
// what changed (formula_dependencies.cpp).
//
// Every indexed formula keeps the areas its references name, per sheet, in buckets of 16 rows by
// 16 columns: in each bucket it meets, one entry holds the box around its areas' parts in that
// bucket (so a formula recalculates for an edit inside that box between its areas, which gives
// the same results). An area that spans more than a few buckets (a whole column, a long range) is
// kept once in the sheet's list of wide areas instead of once per bucket. A formula whose result may
// change while none of the cells it names changes (volatile functions, defined names, references
// built while it is evaluated, other workbooks) is not indexed by area: it is listed as always
// to be recalculated.
#pragma once

#include "platform/core/geometry.h"

#include <QVarLengthArray>
#include <QtGlobal>

#include <unordered_map>
#include <utility>
#include <vector>

class ThxObject;
class ThxSpreadSheetCustomFormula;

class ThxSpreadSheetFormulaDependencies {
public:
  // Indexes the references of AFormula (registered, not indexed yet).
  void Add(ThxSpreadSheetCustomFormula* AFormula);
  // Room for ACount formulas (an index built over all of them).
  void Reserve(size_t ACount) { FFormulas.reserve(ACount); }
  // Forgets AFormula (its areas stay behind and are skipped).
  void Remove(ThxSpreadSheetCustomFormula* AFormula);
  // Calls AProc(formula) for every indexed formula with an area that meets AArea on AView (a
  // formula may come more than once).
  template <class TProc>
  void EnumReaders(ThxObject* AView, const TRect& AArea, TProc&& AProc) const;
  // Calls AProc(formula) for every formula that is always recalculated.
  template <class TProc>
  void EnumAlwaysDirty(TProc&& AProc) const
  {
    for (quint32 slot : FAlwaysDirty)
      if (ThxSpreadSheetCustomFormula* F = FFormulas[slot]) AProc(F);
  }
  // More forgotten formulas than live ones: rebuilding is cheaper than keeping their areas.
  bool IsWasteful() const { return FRemoved > 4096 && FRemoved > FFormulas.size() / 2; }
  // Whether the formula's result depends on more than the cells its references name.
  static bool IsAlwaysDirty(ThxSpreadSheetCustomFormula* AFormula);
  // The areas AFormula's references name (appended to AAreas); False when its result depends on
  // more (IsAlwaysDirty), the areas then incomplete.
  using TAreas = QVarLengthArray<std::pair<ThxObject*, TRect>, 8>;
  static bool StaticAreas(ThxSpreadSheetCustomFormula* AFormula, TAreas& AAreas);
  // The areas of AFormula's references alone, for a formula of a shape StaticAreas found static
  // (whether a tree is static depends on its tokens, not on its anchor).
  static void ReferenceAreas(ThxSpreadSheetCustomFormula* AFormula, TAreas& AAreas);

private:
  struct TEntry {
    qint32 Top, Left, Bottom, Right;
    quint32 Slot;
  };
  // The part of a formula's areas in one bucket: its first and last row and column within the
  // bucket, four bits each. Six bytes (the slot in two halves): most formulas have an entry or
  // two, and every one of them counts.
  struct TBucketEntry {
    TBucketEntry(quint32 ASlot, quint8 ARows, quint8 AColumns)
      : SlotLow(quint16(ASlot)), SlotHigh(quint16(ASlot >> 16)), Rows(ARows), Columns(AColumns)
    {
    }
    quint32 Slot() const { return quint32(SlotHigh) << 16 | SlotLow; }
    quint16 SlotLow, SlotHigh;
    quint8 Rows;     // first << 4 | last
    quint8 Columns;  // first << 4 | last
  };
  static_assert(sizeof(TBucketEntry) == 6);
  struct TSheet {
    std::unordered_map<quint64, std::vector<TBucketEntry>> Buckets;
    std::vector<TEntry> Wide;
  };
  static constexpr int GBucketShift = 4;     // 16 rows by 16 columns
  static constexpr int GMaxBucketsPerArea = 8;
  static_assert(GBucketShift == 4, "a bucket entry keeps rows and columns in four bits each");
  static quint64 BucketKey(int ABucketRow, int ABucketColumn) { return (quint64(quint32(ABucketRow)) << 32) | quint32(ABucketColumn); }
  void AddArea(ThxObject* AView, const TRect& AArea, quint32 ASlot);

  std::vector<ThxSpreadSheetCustomFormula*> FFormulas;  // by slot; nullptr once removed
  std::vector<quint32> FAlwaysDirty;
  std::unordered_map<ThxObject*, TSheet> FSheets;
  size_t FRemoved = 0;
};

template <class TProc>
void ThxSpreadSheetFormulaDependencies::EnumReaders(ThxObject* AView, const TRect& AArea, TProc&& AProc) const
{
  const auto sheet = FSheets.find(AView);
  if (sheet == FSheets.end()) return;
  const TSheet& S = sheet->second;
  for (const TEntry& E : S.Wide)
    if (E.Left <= AArea.Right && AArea.Left <= E.Right && E.Top <= AArea.Bottom && AArea.Top <= E.Bottom)
      if (ThxSpreadSheetCustomFormula* F = FFormulas[E.Slot]) AProc(F);
  auto visit = [&](quint64 AKey, const std::vector<TBucketEntry>& AEntries) {
    const int firstRow = int(qint32(quint32(AKey >> 32))) << GBucketShift, firstColumn = int(qint32(quint32(AKey))) << GBucketShift;
    for (const TBucketEntry& E : AEntries)
      if (firstColumn + (E.Columns >> 4) <= AArea.Right && AArea.Left <= firstColumn + (E.Columns & 15) &&
          firstRow + (E.Rows >> 4) <= AArea.Bottom && AArea.Top <= firstRow + (E.Rows & 15))
        if (ThxSpreadSheetCustomFormula* F = FFormulas[E.Slot()]) AProc(F);
  };
  const int top = AArea.Top >> GBucketShift, bottom = AArea.Bottom >> GBucketShift;
  const int left = AArea.Left >> GBucketShift, right = AArea.Right >> GBucketShift;
  if (qint64(bottom - top + 1) * (right - left + 1) > qint64(S.Buckets.size())) {
    for (const auto& [key, entries] : S.Buckets) visit(key, entries);
    return;
  }
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const quint64 key = BucketKey(r, c);
      const auto bucket = S.Buckets.find(key);
      if (bucket != S.Buckets.end()) visit(key, bucket->second);
    }
}
