// The searches of LOOKUP, HLOOKUP, VLOOKUP and MATCH over one row or column of values: the
// approximate (binary) searches of sorted vectors and the exact (linear) search with wildcard
// patterns.
#pragma once

#include "spreadsheet/foundation/spreadsheet_values.h"

// Compares the lookup value with the items of a vector. The lookup value's type decides which
// items are comparable: an empty (null) value and numbers compare with numbers that are not
// Booleans, Booleans with Booleans (FALSE below TRUE), texts with texts (ignoring case, by the
// user's locale). Items with an error are never comparable.
class ThxLookupComparer {
public:
  static constexpr int NotComparable = -2;

  explicit ThxLookupComparer(const Variant& AValue);
  // Whether the lookup value has a comparer at all; without one nothing is ever found.
  bool IsValid() const { return FKind != ckNone; }
  // NotComparable, -1 (lookup value smaller), 0 (equal) or 1 (lookup value greater).
  int Compare(const ThxSpreadSheetVectorValue& AItem) const;

private:
  enum TKind { ckNone, ckNumber, ckBoolean, ckText };
  TKind FKind = ckNone;
  double FNumber = 0;
  bool FBoolean = false;
  QString FText;
};

// The last item not greater than AValue in a vector sorted ascending; the last of a run of equal
// items. ALength limits the search to the first ALength items (-1: the whole vector). -1 when
// there is none.
int hxLookupSearchAscending(const ThxSpreadSheetVector& AVector, const Variant& AValue, int ALength = -1);
// The smallest item not less than AValue in a vector sorted descending; the first of a run of
// equal items. -1 when there is none.
int hxLookupSearchDescending(const ThxSpreadSheetVector& AVector, const Variant& AValue, int ALength = -1);
// The first item equal to AValue: texts ignoring case, and as a wildcard pattern when the text
// holds a "?" or "*" not directly preceded by "~"; a null value finds the first number 0. Empty
// items and items with an error never match. -1 when there is none.
int hxLookupSearchExact(const ThxSpreadSheetVector& AVector, const Variant& AValue, int ALength = -1);
// Whether a lookup text holds a "?" or "*" that is not directly preceded by "~".
bool hxLookupIsWildcardPattern(const QString& AText);
