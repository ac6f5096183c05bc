/*
 * Finds where a lookup value stands in one row or column of values. The two sorted searches wrap
 * the value in a ThxLookupComparer, halve an index range until it is empty or an equal item turns
 * up, and then walk along a run of equal items to its last or first member. They rely on the
 * vector being sorted already and step over items of another type. The exact search does without
 * the comparer and tests items from the front. All three return a zero-based index, or -1.
 */
#include "spreadsheet/formulas/functions/lookup_search.h"

#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/foundation/wildcard_mask.h"

#include <algorithm>

namespace {

int SignOfNumber(double AValue) { return AValue < 0 ? -1 : (AValue > 0 ? 1 : 0); }

// A negative limit means the whole vector, and a limit past the end is cut back: with 6 items, -1
// and 10 both give 6. A limit of 0 gives 0, which makes the searches return -1.
int EffectiveLength(const ThxSpreadSheetVector& AVector, int ALength)
{
  const int length = AVector.Length();
  return ALength < 0 ? length : std::min(ALength, length);
}

// The comparable item nearest to AFrom (exclusive) in the direction, within [ALow, AHigh]; -1
// when there is none. Runs of absent cells are skipped by the vector.
int NextComparable(const ThxSpreadSheetVector& AVector, const ThxLookupComparer& AComparer, int AFrom, bool AForward,
                   int ALow, int AHigh)
{
  int index = AFrom;
  while (true) {
    const int next = AVector.GetNextItemIndex(index, AForward);
    // A vector that cannot move on (or moves the wrong way) ends the scan.
    if (AForward ? next <= index : next >= index)
      return -1;
    index = next;
    // The vector's jump over absent cells can land outside the range being searched, so the bounds
    // are tested after each move and before the item is read.
    if (index < ALow || index > AHigh)
      return -1;
    if (AComparer.Compare(AVector.GetItem(index)) != ThxLookupComparer::NotComparable)
      return index;
  }
}

// Halves the range while best keeps the last item known to be below the value. For 1, 3, 5, 7 and
// the value 4, mid 1 holds 3, so best becomes 1 and the range 2 to 3; mid 2 holds 5, which empties
// the range, and 1 is returned.
int SearchAscending(const ThxSpreadSheetVector& AVector, const ThxLookupComparer& AComparer, int ALow, int AHigh)
{
  // The right half is searched in a loop, the left half recursively: the depth stays logarithmic.
  int best = -1;
  while (ALow <= AHigh) {
    const int mid = ALow + (AHigh - ALow) / 2;
    int at = mid;
    int c = AComparer.Compare(AVector.GetItem(mid));
    if (c == ThxLookupComparer::NotComparable) {
      at = NextComparable(AVector, AComparer, mid, true, mid, AHigh);
      if (at < 0) {
        AHigh = mid - 1;
        continue;
      }
      c = AComparer.Compare(AVector.GetItem(at));
    }
    if (c == 0)
      return std::max(best, at);
    if (c < 0) {
      AHigh = mid - 1;
      continue;
    }
    // The item at 'at' is below the lookup value: a candidate; look for a later one.
    best = std::max(best, at);
    ALow = at + 1;
  }
  return best;
}

// Mirror of SearchAscending: incomparable items are stepped over backwards, and best keeps the
// last item above the value. For 9, 7, 5, 3 and the value 6, mid 1 holds 7, so best is 1; then 5
// is below 6 and the range ends, giving index 1.
int SearchDescending(const ThxSpreadSheetVector& AVector, const ThxLookupComparer& AComparer, int ALow, int AHigh)
{
  int best = -1;
  while (ALow <= AHigh) {
    if (AComparer.Compare(AVector.GetItem(ALow)) == 0)
      return std::max(best, ALow);
    const int mid = ALow + (AHigh - ALow) / 2;
    int at = mid;
    int c = AComparer.Compare(AVector.GetItem(mid));
    if (c == ThxLookupComparer::NotComparable) {
      at = NextComparable(AVector, AComparer, mid, false, ALow, mid);
      if (at < 0) {
        ALow = mid + 1;
        continue;
      }
      c = AComparer.Compare(AVector.GetItem(at));
    }
    if (c == 0)
      return std::max(best, at);
    if (c > 0) {
      AHigh = at - 1;
      continue;
    }
    // The item at 'at' is above the lookup value: a candidate; look for a smaller one after mid.
    best = std::max(best, at);
    ALow = mid + 1;
  }
  return best;
}

}  // namespace

ThxLookupComparer::ThxLookupComparer(const Variant& AValue)
{
  // An empty value is taken as the number 0. A value of none of these types leaves FKind at
  // ckNone, and the sorted searches then return -1 at once.
  if (AValue.IsEmptyOrNull()) {
    FKind = ckNumber;
    FNumber = 0;
  } else if (AValue.IsBoolean()) {
    FKind = ckBoolean;
    FBoolean = AValue.BooleanValue();
  } else if (hxArguments::IsPlainNumber(AValue)) {
    FKind = ckNumber;
    FNumber = AValue.ToDouble();
  } else if (AValue.IsString()) {
    FKind = ckText;
    // Upper-cased once here, so that Compare converts just the item.
    FText = hxSpreadSheetUpperCase(AValue.StringValue());
  }
}

int ThxLookupComparer::Compare(const ThxSpreadSheetVectorValue& AItem) const
{
  if (AItem.IsError())
    return NotComparable;
  const Variant& item = AItem.Value;
  switch (FKind) {
    case ckNumber:
      return hxArguments::IsPlainNumber(item) ? SignOfNumber(FNumber - item.ToDouble()) : NotComparable;
    case ckBoolean:
      // FALSE counts as 0 and TRUE as 1, so the difference is -1, 0 or 1 and cannot collide with
      // NotComparable.
      return item.IsBoolean() ? int(FBoolean) - int(item.BooleanValue()) : NotComparable;
    case ckText:
      return item.IsString() ? hxSpreadSheetCompareText(FText, hxSpreadSheetUpperCase(item.StringValue())) : NotComparable;
    case ckNone:
      break;
  }
  return NotComparable;
}

int hxLookupSearchAscending(const ThxSpreadSheetVector& AVector, const Variant& AValue, int ALength)
{
  const ThxLookupComparer comparer(AValue);
  const int length = EffectiveLength(AVector, ALength);
  if (!comparer.IsValid() || length <= 0)
    return -1;
  int index = SearchAscending(AVector, comparer, 0, length - 1);
  if (index < 0)
    return -1;
  // The last of a run of equal items.
  while (index + 1 < length) {
    // With 1, 2, 2, 2, 3 and the value 2 the halving hits index 2; the walk goes on to index 3 and
    // stops there, because the next item is not equal.
    const int current = comparer.Compare(AVector.GetItem(index));
    if ((current != 0 && current != -1) || comparer.Compare(AVector.GetItem(index + 1)) != 0)
      break;
    ++index;
  }
  return index;
}

int hxLookupSearchDescending(const ThxSpreadSheetVector& AVector, const Variant& AValue, int ALength)
{
  const ThxLookupComparer comparer(AValue);
  const int length = EffectiveLength(AVector, ALength);
  if (!comparer.IsValid() || length <= 0)
    return -1;
  int index = SearchDescending(AVector, comparer, 0, length - 1);
  if (index < 0)
    return -1;
  // The first of a run of equal items.
  while (index > 0) {
    const int current = comparer.Compare(AVector.GetItem(index));
    if ((current != 0 && current != 1) || comparer.Compare(AVector.GetItem(index - 1)) != 0)
      break;
    --index;
  }
  return index;
}

bool hxLookupIsWildcardPattern(const QString& AText)
{
  for (qsizetype i = 0; i < AText.size(); ++i)
    if ((AText[i] == u'*' || AText[i] == u'?') && (i == 0 || AText[i - 1] != u'~'))
      return true;
  return false;
}

int hxLookupSearchExact(const ThxSpreadSheetVector& AVector, const Variant& AValue, int ALength)
{
  const int length = EffectiveLength(AVector, ALength);
  const bool isText = AValue.IsString();
  const QString text = isText ? hxSpreadSheetUpperCase(AValue.StringValue()) : QString();
  // A text with a wildcard, or with an escaped one ("~*" finds a literal star), is matched as a mask.
  const bool isMask = isText && (hxLookupIsWildcardPattern(text) || text.contains(u"~*") || text.contains(u"~?"));
  const Variant mask(text);
  const bool isNull = AValue.IsEmptyOrNull();
  for (int index = 0; index >= 0 && index < length;) {
    const ThxSpreadSheetVectorValue item = AVector.GetItem(index);
    const Variant& value = item.Value;
    bool matches = false;
    if (!item.IsError() && !value.IsEmptyOrNull()) {
      if (isNull)
        matches = hxArguments::IsPlainNumber(value) && value.ToDouble() == 0;
      else if (isText)
        matches = value.IsString() &&
                  (isMask ? hxSpreadSheetMatchesWildcardMask(mask, Variant(hxSpreadSheetUpperCase(value.StringValue())), 1, true) == 1
                          : hxSpreadSheetCompareText(text, hxSpreadSheetUpperCase(value.StringValue())) == 0);
      else if (AValue.IsBoolean())
        matches = value.IsBoolean() && value.BooleanValue() == AValue.BooleanValue();
      else if (hxArguments::IsPlainNumber(AValue))
        matches = hxArguments::IsPlainNumber(value) && value.ToDouble() == AValue.ToDouble();
    }
    if (matches)
      return index;
    // An index that does not grow means there is nothing further; testing for it keeps the loop
    // finite.
    const int next = AVector.GetNextItemIndex(index, true);
    if (next <= index)
      break;
    index = next;
  }
  return -1;
}
