/*
 * Turns text into cell references and back, in A1 and R1C1 notation, and moves references when
 * rows or columns are shifted or deleted. Reading goes from the text helpers at the end, which
 * upper-case the text, to the parser, which collects a row and a column part, checks them against
 * the sheet size and only then makes references of them. Writing goes from an area or a pair of
 * references through the Build overloads, which append to the caller's buffer. Positions in text
 * are 1-based and row and column indexes 0-based, so many steps here add or take off one. A part
 * left out of the text, as the row in "B", becomes an all-items reference.
 */
#include "spreadsheet/foundation/spreadsheet_references.h"

#include "spreadsheet/foundation/formula_engine_services.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <array>

namespace {

// ---------------------------------------------------------------------------------------------
// Scanner

// Numbers grow no further than this while being read; anything that large is outside the sheet.
constexpr std::int64_t kNumberCap = hxMaxInt;

// What has been read of one row or column part. Number holds the size without its sign; Negative
// is applied after the scan.
struct ScanPart {
  std::int64_t Number = 0;
  // In R1C1 style the letter alone sets this, so "RC" has two present parts with number 0, meaning
  // the formula's own cell.
  bool Present = false;
  bool Absolute = false;
  bool Negative = false;
};

// Appends one digit to a number in base AFactor: 12 and then 3 in base 10 give 123. The cap after
// each step keeps the next product well inside 64 bits and lets the result fit an int, however
// long the text is.
void Accumulate(ScanPart& APart, std::int64_t AFactor, int ADigit)
{
  APart.Number = std::min(APart.Number * AFactor + ADigit, kNumberCap);
}

// The order matters: each value up to rcColClose is a row index of the table below. rcStart has to
// be 0 because the scanner begins with a zero-initialized state. rcFail and rcEnd have no row, so
// they stay behind the rest.
enum R1C1State { rcStart, rcRowR, rcRowAbs, rcRowOpen, rcRowSign, rcRowNeg, rcRowRel, rcRowClose, rcColC, rcColAbs,
                 rcColOpen, rcColSign, rcColNeg, rcColRel, rcColClose, rcFail, rcEnd };
// The column indexes of the table, in the order of its columns. rcOther also stands for the end of
// the text.
enum R1C1Class { rcDigit, rcLetter, rcR, rcC, rcPlus, rcMinus, rcOpen, rcClose, rcOther };

constexpr R1C1State F = rcFail;
constexpr R1C1State E = rcEnd;
// Each cell gives the state to enter on a character. "R[-2]C3" goes RowR, RowOpen, RowNeg, RowRel,
// RowClose, ColC, ColAbs and ends there: row offset -2, absolute column 3. Plus and minus end a
// complete reference, so that in "R1C1+R2C2" the first one stops at the operator, while a letter
// behind a complete reference makes it fail.
constexpr R1C1State kR1C1Table[rcColClose + 1][rcOther + 1] = {
  //               Digit      Letter R       C       Plus       Minus     Open       Close       Other
  /* Start    */ {F,          F,     rcRowR, rcColC, F,         F,        F,         F,          F},
  /* RowR     */ {rcRowAbs,   F,     F,      rcColC, E,         E,        rcRowOpen, F,          E},
  /* RowAbs   */ {rcRowAbs,   F,     F,      rcColC, E,         E,        F,         F,          E},
  /* RowOpen  */ {rcRowRel,   F,     F,      F,      rcRowSign, rcRowNeg, F,         rcRowClose, F},
  /* RowSign  */ {rcRowRel,   F,     F,      F,      F,         F,        F,         rcRowClose, F},
  /* RowNeg   */ {rcRowRel,   F,     F,      F,      F,         F,        F,         rcRowClose, F},
  /* RowRel   */ {rcRowRel,   F,     F,      F,      F,         F,        F,         rcRowClose, F},
  /* RowClose */ {F,          F,     F,      rcColC, E,         E,        F,         F,          E},
  /* ColC     */ {rcColAbs,   F,     F,      F,      E,         E,        rcColOpen, F,          E},
  /* ColAbs   */ {rcColAbs,   F,     F,      F,      E,         E,        F,         F,          E},
  /* ColOpen  */ {rcColRel,   F,     F,      F,      rcColSign, rcColNeg, F,         F,          F},
  /* ColSign  */ {rcColRel,   F,     F,      F,      F,         F,        F,         rcColClose, F},
  /* ColNeg   */ {rcColRel,   F,     F,      F,      F,         F,        F,         rcColClose, F},
  /* ColRel   */ {rcColRel,   F,     F,      F,      F,         F,        F,         rcColClose, F},
  /* ColClose */ {F,          F,     F,      F,      E,         E,        F,         F,          E},
};

R1C1Class ClassifyR1C1(char16_t c)
{
  if (c >= u'0' && c <= u'9') return rcDigit;
  // The two notation letters have to be tested before the general letter range, which would
  // otherwise take them. Lower-case letters fall through to rcOther and would end the reading
  // early, which is why callers pass upper-cased text.
  if (c == hxReferenceRowChar) return rcR;
  if (c == hxReferenceColumnChar) return rcC;
  if (c >= u'A' && c <= u'Z') return rcLetter;
  switch (c) {
  case u'+': return rcPlus;
  case u'-': return rcMinus;
  case hxReferenceOffsetOpenChar: return rcOpen;
  case hxReferenceOffsetCloseChar: return rcClose;
  default: return rcOther;
  }
}

// Records what entering a state means; c is the character that led there. The digit states lead
// back to themselves, so they come here once for each digit. States that add nothing, such as a
// plus sign or a closing bracket, do nothing.
void EnterR1C1(R1C1State AState, char16_t c, ScanPart& ARow, ScanPart& AColumn)
{
  switch (AState) {
  case rcRowR: ARow.Present = true; break;
  case rcRowAbs: Accumulate(ARow, 10, c - u'0'); ARow.Absolute = true; break;
  case rcRowOpen: ARow.Absolute = false; break;
  case rcRowNeg: ARow.Negative = true; break;
  case rcRowRel: Accumulate(ARow, 10, c - u'0'); break;
  case rcColC: AColumn.Present = true; break;
  case rcColAbs: Accumulate(AColumn, 10, c - u'0'); AColumn.Absolute = true; break;
  case rcColOpen: AColumn.Absolute = false; break;
  case rcColNeg: AColumn.Negative = true; break;
  case rcColRel: Accumulate(AColumn, 10, c - u'0'); break;
  default: break;
  }
}

// Runs a table from AStartPos to AFinishPos, then over one final #0; true when it ended.
template <class TState, class TClass, TState TFail, TState TEnd, TClass TOther, class FTable, class FClassify,
          class FEnter>
bool RunScanner(QStringView AText, int& AStartPos, int AFinishPos, ScanPart& ARow, ScanPart& AColumn,
                const FTable& ATable, FClassify AClassify, FEnter AEnter)
{
  // Positions are 1-based, so anything lower would read in front of the text. On failure AStartPos
  // keeps its value, though the parts may already be half filled.
  if (AStartPos < 1) return false;
  const int finish = std::min<qsizetype>(AFinishPos, AText.size());
  // Value initialization gives 0, which must be the start state of the table.
  TState state{};
  for (int pos = AStartPos; pos <= finish; ++pos) {
    const char16_t c = AText[pos - 1].unicode();
    const TState next = ATable[state][AClassify(c)];
    if (next == TFail) return false;
    // The ending character is not consumed: AStartPos is left on it for the caller to go on from.
    if (next == TEnd) {
      AStartPos = pos;
      return true;
    }
    AEnter(next, c, ARow, AColumn);
    state = next;
  }
  // Running out of text counts as one more character of the "other" class. "R[2" fails here, as an
  // open bracket cannot end, and so does an empty text.
  if (ATable[state][TOther] != TEnd) return false;
  AStartPos = finish + 1;
  return true;
}

// ANumber is ignored for an absent part, so callers may pass the meaningless value they computed
// for it.
ThxSpreadSheetReference MakePart(const ScanPart& APart, int ANumber)
{
  if (!APart.Present) return ThxSpreadSheetReference::AllItems();
  return ThxSpreadSheetReference::Create(ANumber, APart.Absolute);
}

// 1-based number of an absolute part, or offset of a relative one, within a sheet dimension.
bool InRange(const ScanPart& APart, std::int64_t ANumber, int ACount)
{
  // An absent part stands for the whole dimension and has no number to check.
  if (!APart.Present) return true;
  if (APart.Absolute) return ANumber >= 1 && ANumber <= ACount;
  // With 16384 columns an offset may run from -16383 to 16383, the farthest that two columns of a
  // sheet can lie apart.
  return ANumber > -ACount && ANumber < ACount;
}

// ---------------------------------------------------------------------------------------------
// Writing

void AppendNumber(QString& ABuffer, std::int64_t AValue)
{
  // Filled from the end backwards, as the digits come out lowest first. The longest 64-bit value
  // takes 19 digits and a sign, so 24 characters are enough.
  char digits[24];
  int pos = sizeof digits;
  const bool negative = AValue < 0;
  // Negating in unsigned arithmetic also works for the lowest 64-bit value, which has no positive
  // counterpart in the signed type.
  std::uint64_t v = negative ? std::uint64_t(0) - std::uint64_t(AValue) : std::uint64_t(AValue);
  // The test comes after the first digit, so that zero is written as "0" and not as nothing.
  do {
    digits[--pos] = char('0' + v % 10);
    v /= 10;
  } while (v);
  if (negative) digits[--pos] = '-';
  ABuffer.append(QLatin1String(digits + pos, int(sizeof digits) - pos));
}

// Writes a 0-based index as column letters; a negative index writes nothing. The letters have no
// zero digit, hence the "- 1" with each division: 27 gives B, then 27 / 26 - 1 = 0 gives A, so
// "AB". Without it column 26 would come out as "BA" instead of "AA".
void AppendColumnLetters(QString& ABuffer, int AIndex)
{
  if (AIndex < 0) return;
  // The highest int needs seven letters.
  char letters[8];
  int pos = sizeof letters;
  std::int64_t index = AIndex;
  for (;;) {
    letters[--pos] = char('A' + index % 26);
    if (index <= 25) break;
    index = index / 26 - 1;
  }
  ABuffer.append(QLatin1String(letters + pos, int(sizeof letters) - pos));
}

// Turns an all-items reference of an area back into an explicit index.
void MakeExplicit(ThxSpreadSheetReference& AReference, int AOrigin, int AIndex)
{
  // An end that is already explicit keeps its value; only a flagged one gets AIndex.
  if (!AReference.IsAllItems()) return;
  AReference.SetIsAllItems(false);
  AReference.SetActualValue(AOrigin, AIndex);
}

// Columns or rows of an area: a full span becomes all items, any other loses its all-items flags.
void NormalizePair(ThxSpreadSheetReference& AFirst, ThxSpreadSheetReference& ASecond, int AOrigin, int ALastIndex)
{
  // An area over all rows in columns B to C thus loses its row numbers and is written "B:C". Both
  // ends are flagged together, as a flag on one end alone would make the writer omit just that
  // end's number.
  if (AFirst.ActualValue(AOrigin) == 0 && ASecond.ActualValue(AOrigin) >= ALastIndex) {
    AFirst.SetIsAllItems(true);
    ASecond.SetIsAllItems(true);
  } else {
    MakeExplicit(AFirst, AOrigin, 0);
    MakeExplicit(ASecond, AOrigin, ALastIndex);
  }
}

// True when upper-casing cannot change the text.
bool IsAsciiUpper(QStringView AText)
{
  // Text beyond ASCII is reported as changeable without looking further; the caller then takes the
  // slower way.
  for (QChar c : AText)
    if (c.unicode() >= 0x80 || (c.unicode() >= u'a' && c.unicode() <= u'z')) return false;
  return true;
}


}  // namespace

// -------------------------------------------------------------------------------------------------
// ThxSpreadSheetReference

bool ThxSpreadSheetReference::UpdateReference(int AOrigin, int AIndex1, int AIndex2, int ANewIndex1,
                                              bool AMoveReference, bool AMoveOrigin) noexcept
{
  // Moves one reference along one dimension. A negative ANewIndex1 means that AIndex1 to AIndex2
  // are deleted; otherwise everything from AIndex1 on shifts by ANewIndex1 - AIndex1. Deleting 2
  // to 4 turns index 5 into 2 and index 3 into an error; a shift from 2 to 5 turns index 4 into 7.
  // Error and all-items references have no position to move and are left as they are.
  if (IsError() || IsAllItems() || ANewIndex1 == AIndex1) return false;
  const bool deleting = ANewIndex1 < 0;
  const std::int64_t delta = deleting ? std::int64_t(AIndex2) - AIndex1 + 1 : std::int64_t(ANewIndex1) - AIndex1;
  // The cell that holds the formula may move as well. It is followed separately because a relative
  // reference is stored as a distance from it.
  std::int64_t newOrigin = AOrigin;
  if (AMoveOrigin && AOrigin >= AIndex1) newOrigin = deleting ? AOrigin - delta : AOrigin + delta;
  std::int64_t index = ActualValue(AOrigin);
  // Has to be taken before SetActualValue stores the new position, as the result compares the two.
  const int oldOffset = Offset();
  if (AMoveReference) {
    if (deleting) {
      SetIsError(index >= AIndex1 && index <= AIndex2);
      if (index >= AIndex2)
        index -= delta;
      else if (index >= AIndex1)
        index = AIndex1;
    } else if (index >= AIndex1) {
      index += delta;
    }
  }
  // Sums stay in 64 bits up to here, so that a shift near the int limits does not wrap around.
  SetActualValue(Saturate(newOrigin), Saturate(index));
  // True only when the stored value changed. If the formula in row 10 and its target in row 12
  // both move down by 3, the relative offset stays 2 and the result is false.
  return IsError() || Offset() != oldOffset;
}

// Moves both ends of an area together, with the same meaning of the indexes as UpdateReference.
// The difference lies in deletion: an area that loses only some of its rows or columns shrinks,
// and only one that lies wholly in the deleted range becomes an error. An end that is an error or
// all items leaves both ends untouched.
bool ThxSpreadSheetReference::UpdateAreaReference(int AOrigin, int AIndex1, int AIndex2, int ANewIndex1,
                                                  ThxSpreadSheetReference& APoint2, bool AMoveReference,
                                                  bool AMoveOrigin) noexcept
{
  if (IsError() || IsAllItems() || APoint2.IsError() || APoint2.IsAllItems()) return false;
  if (ANewIndex1 == AIndex1) return false;
  const bool deleting = ANewIndex1 < 0;
  const std::int64_t delta = deleting ? std::int64_t(AIndex2) - AIndex1 + 1 : std::int64_t(ANewIndex1) - AIndex1;
  std::int64_t newOrigin = AOrigin;
  if (AMoveOrigin && AOrigin >= AIndex1) newOrigin = deleting ? AOrigin - delta : AOrigin + delta;
  const int oldOffset1 = Offset();
  const int oldOffset2 = APoint2.Offset();
  std::int64_t i1 = ActualValue(AOrigin);
  std::int64_t i2 = APoint2.ActualValue(AOrigin);
  if (AMoveReference) {
    if (!deleting) {
      if (i1 >= AIndex1) i1 += delta;
      if (i2 >= AIndex1) i2 += delta;
    } else {
      // This must be decided on the old positions, before the lines below move i1 and i2.
      if (i1 >= AIndex1 && i2 <= AIndex2) SetIsError(true);
      if (i1 > AIndex2)
        i1 -= delta;
      else if (i1 >= AIndex1)
        i1 = AIndex1;
      // The last end falls back to just before the deleted range, the first end to where that
      // range began. Deleting 7 to 9 from area 3 to 8 gives 3 to 6; deleting 2 to 4 gives 2 to 5.
      // An end exactly at AIndex2 gets AIndex1 - 1 by the subtraction too.
      if (i2 >= AIndex2)
        i2 -= delta;
      else if (i2 >= AIndex1)
        i2 = std::int64_t(AIndex1) - 1;
    }
  }
  const int origin = Saturate(newOrigin);
  SetActualValue(origin, Saturate(i1));
  APoint2.SetActualValue(origin, Saturate(i2));
  if (IsError() || APoint2.IsError())
    SetIsError(true);
  else if (APoint2.ActualValue(origin) < ActualValue(origin))
    SetIsError(true);
  // Both ends carry the same error state from here on, so that either one can be asked.
  APoint2.SetIsError(IsError());
  return IsError() || Offset() != oldOffset1 || APoint2.Offset() != oldOffset2;
}

// -------------------------------------------------------------------------------------------------
// ThxSpreadSheetReferenceParser

bool ThxSpreadSheetReferenceParser::Parse(QStringView AUpCaseString, bool AR1C1ReferenceStyle, int& AStartPos,
                                          int AFinishPos, ThxSpreadSheetReference& ARow,
                                          ThxSpreadSheetReference& AColumn) noexcept
{
  // Both readers keep one contract: on success AStartPos is the 1-based position behind the
  // reference, on failure neither it nor the two references are changed. Text may follow the
  // reference.
  return AR1C1ReferenceStyle ? ParseR1C1(AUpCaseString, AStartPos, AFinishPos, ARow, AColumn)
                             : ParseA1(AUpCaseString, AStartPos, AFinishPos, ARow, AColumn);
}

bool ThxSpreadSheetReferenceParser::ParseA1(QStringView AUpCaseString, int& AStartPos, int AFinishPos,
                                            ThxSpreadSheetReference& ARow, ThxSpreadSheetReference& AColumn) noexcept
{
  // Read straight through (every cell reference of a formula comes here): "$", letters (at most
  // three), "$", digits, each part optional but one of the two; the reading ends at the first
  // character that is no digit, letter or "$" (the end of the text counts as one) and fails at a
  // letter or "$" that may not come there. "A$" alone is a column.
  if (AStartPos < 1) return false;
  const int finish = int(std::min<qsizetype>(AFinishPos, AUpCaseString.size()));
  const char16_t* text = AUpCaseString.utf16();
  int pos = AStartPos - 1;  // 0-based from here on
  // Reading past the end gives #0, which is no digit, letter or "$", so the code below can look
  // one character ahead without testing the bounds.
  const auto At = [&](int I) -> char16_t { return I < finish ? text[I] : u'\0'; };
  const auto IsDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  const auto IsLetter = [](char16_t c) { return c >= u'A' && c <= u'Z'; };
  ScanPart row, column;
  char16_t c = At(pos);
  // Holds the "$" just read until the part behind it claims it as its absolute mark.
  bool dollar = false;
  if (c == hxReferenceAbsoluteChar) {
    dollar = true;
    c = At(++pos);
    if (!IsDigit(c) && !IsLetter(c)) return false;
  }
  bool rowDigits = IsDigit(c);
  if (!rowDigits) {
    if (!IsLetter(c)) return false;
    column.Present = true;
    column.Absolute = dollar;
    column.Number = c - u'A' + 1;
    c = At(++pos);
    // Letters count in base 26 with A as 1: "XFD" is 24, then 24 * 26 + 6 = 630, then 630 * 26 + 4
    // = 16384. A fourth letter fails at once, so longer words are no columns.
    for (int letters = 1; IsLetter(c); ++letters) {
      if (letters == 3) return false;
      Accumulate(column, 26, c - u'A' + 1);
      c = At(++pos);
    }
    // The first "$" belongs to the column; the row needs one of its own.
    dollar = false;
    if (c == hxReferenceAbsoluteChar) {
      dollar = true;
      c = At(++pos);
      if (IsLetter(c) || c == hxReferenceAbsoluteChar) return false;
    }
    // Without digits here the text was a column alone, and the row stays absent.
    rowDigits = IsDigit(c);
  }
  if (rowDigits) {
    row.Present = true;
    row.Absolute = dollar;
    do {
      Accumulate(row, 10, c - u'0');
      c = At(++pos);
    } while (IsDigit(c));
    // Rejects text such as "A1B" or "A1$", which would otherwise be read as "A1" with something
    // left over.
    if (IsLetter(c) || c == hxReferenceAbsoluteChar) return false;
  }
  // A1 numbers are 1-based whether or not they have "$".
  if ((row.Present && (row.Number < 1 || row.Number > hxSpreadSheetMaxRowCount)) ||
      (column.Present && column.Number > hxSpreadSheetMaxColumnCount))
    return false;
  // A1 parts hold the index itself, with or without "$".
  ARow = MakePart(row, int(row.Number) - 1);
  AColumn = MakePart(column, int(column.Number) - 1);
  // Back to the 1-based position of the first character not read.
  AStartPos = pos + 1;
  return true;
}

bool ThxSpreadSheetReferenceParser::ParseR1C1(QStringView AUpCaseString, int& AStartPos, int AFinishPos,
                                              ThxSpreadSheetReference& ARow, ThxSpreadSheetReference& AColumn) noexcept
{
  ScanPart row, column;
  // Scanned on a copy, because the range check below can still fail after the scan has moved the
  // position.
  int pos = AStartPos;
  if (!RunScanner<R1C1State, R1C1Class, rcFail, rcEnd, rcOther>(AUpCaseString, pos, AFinishPos, row, column,
                                                                  kR1C1Table, ClassifyR1C1, EnterR1C1))
    return false;
  // Only bracketed offsets can carry a minus; the table has no way to one for an absolute number.
  const std::int64_t rowNumber = row.Negative ? -row.Number : row.Number;
  const std::int64_t columnNumber = column.Negative ? -column.Number : column.Number;
  // Checked before the casts to int. "R0" fails here, since an absolute number starts at 1.
  if (!InRange(row, rowNumber, hxSpreadSheetMaxRowCount) || !InRange(column, columnNumber, hxSpreadSheetMaxColumnCount))
    return false;
  // Bracketed offsets stay as written; absolute numbers become indexes.
  ARow = MakePart(row, int(rowNumber) - (row.Absolute ? 1 : 0));
  // In "R3C[-1]" the row becomes absolute index 2, while the column keeps the offset -1.
  AColumn = MakePart(column, int(columnNumber) - (column.Absolute ? 1 : 0));
  AStartPos = pos;
  return true;
}

// -------------------------------------------------------------------------------------------------
// ThxSpreadSheetColumnReferences

QString ThxSpreadSheetColumnReferences::NameByIndex(int AIndex, bool AR1C1ReferenceStyle)
{
  QString result;
  AppendNameByIndex(result, AIndex, AR1C1ReferenceStyle);
  return result;
}

void ThxSpreadSheetColumnReferences::AppendNameByIndex(QString& ABuffer, int AIndex, bool AR1C1ReferenceStyle)
{
  // Columns have 1-based numbers as names in R1C1 style and letters in A1 style: index 27 is "28"
  // or "AB". The sum is made in 64 bits so that the highest int does not overflow.
  if (AR1C1ReferenceStyle)
    AppendNumber(ABuffer, std::int64_t(AIndex) + 1);
  else
    AppendColumnLetters(ABuffer, AIndex);
}

// Reads a column name alone and sets AIndex only on success. In R1C1 style that is a plain number
// without the letter, from 1 to the column count.
bool ThxSpreadSheetColumnReferences::TryIndexByName(QStringView AName, int& AIndex, bool AR1C1ReferenceStyle)
{
  if (AR1C1ReferenceStyle) {
    if (AName.isEmpty()) return false;
    std::int64_t number = 0;
    for (QChar c : AName) {
      if (c.unicode() < u'0' || c.unicode() > u'9') return false;
      number = std::min<std::int64_t>(number * 10 + (c.unicode() - u'0'), kNumberCap);
    }
    if (number < 1 || number > hxSpreadSheetMaxColumnCount) return false;
    AIndex = int(number) - 1;
    return true;
  }
  ThxSpreadSheetReference row, column;
  if (!hxSpreadSheetTryParseReference(AName, false, row, column)) return false;
  // The general parser also takes cells and rows, so these are sorted out here: "AB" gives 27,
  // while "AB1" and "5" fail.
  if (column.IsAllItems() || !row.IsAllItems()) return false;
  AIndex = column.Offset();
  return true;
}

int ThxSpreadSheetColumnReferences::IndexByName(QStringView AName, bool AR1C1ReferenceStyle)
{
  int index;
  return TryIndexByName(AName, index, AR1C1ReferenceStyle) ? index : -1;
}

// -------------------------------------------------------------------------------------------------
// ThxSpreadSheetReferenceAsString

void ThxSpreadSheetReferenceAsString::Build(QString& ABuffer, QStringView AReference, ThxSpreadSheetReference ARow,
                                            ThxSpreadSheetReference AColumn, int ARowOrigin, int AColumnOrigin,
                                            bool AR1C1ReferenceStyle)
{
  // The prefix goes out before the check below, so an error text keeps the sheet name in front of
  // it.
  ABuffer.append(AReference);
  const int row = ARow.ActualValue(ARowOrigin);
  const int column = AColumn.ActualValue(AColumnOrigin);
  // A relative reference can point in front of the first row or column when it is resolved from
  // this origin; there is no notation for such a place.
  if (row < 0 || column < 0) {
    // The stored default text, whatever the user's language: formulas are not localized here.
    ABuffer.append(serRefError.Default);
    return;
  }
  if (AR1C1ReferenceStyle) {
    // Writes "R3" for absolute index 2, "R[-2]" for offset -2 and a bare "R" for offset 0. An
    // all-items part is left out with its letter, so whole column 2 is just "C2".
    const auto appendPart = [&ABuffer](char16_t ALetter, ThxSpreadSheetReference APart, int AActual) {
      if (APart.IsAllItems()) return;
      ABuffer.append(QChar(ALetter));
      if (APart.IsAbsolute()) {
        AppendNumber(ABuffer, std::int64_t(AActual) + 1);
      } else if (APart.Offset() != 0) {
        ABuffer.append(QChar(hxReferenceOffsetOpenChar));
        AppendNumber(ABuffer, APart.Offset());
        ABuffer.append(QChar(hxReferenceOffsetCloseChar));
      }
    };
    appendPart(hxReferenceRowChar, ARow, row);
    appendPart(hxReferenceColumnChar, AColumn, column);
    return;
  }
  if (!AColumn.IsAllItems()) {
    if (AColumn.IsAbsolute()) ABuffer.append(QChar(hxReferenceAbsoluteChar));
    AppendColumnLetters(ABuffer, column);
  }
  if (!ARow.IsAllItems()) {
    if (ARow.IsAbsolute()) ABuffer.append(QChar(hxReferenceAbsoluteChar));
    AppendNumber(ABuffer, std::int64_t(row) + 1);
  }
}

QString ThxSpreadSheetReferenceAsString::Build(QStringView AReference, ThxSpreadSheetReference ARow,
                                               ThxSpreadSheetReference AColumn, int ARowOrigin, int AColumnOrigin,
                                               bool AR1C1ReferenceStyle)
{
  QString result;
  result.reserve(32);
  Build(result, AReference, ARow, AColumn, ARowOrigin, AColumnOrigin, AR1C1ReferenceStyle);
  return result;
}

QString ThxSpreadSheetReferenceAsString::Build(const IhxSpreadSheetReferenceLink* ALink, ThxSpreadSheetReference ARow,
                                               ThxSpreadSheetReference AColumn, int ARowOrigin, int AColumnOrigin,
                                               bool AR1C1ReferenceStyle)
{
  // The temporary string lives until the call returns, so the view made of it stays valid while
  // the text is built.
  return Build(BuildLinkReference(ALink), ARow, AColumn, ARowOrigin, AColumnOrigin, AR1C1ReferenceStyle);
}

// Writes an area of indexes as seen from the given origin cell: one reference for a single cell,
// otherwise two ends, with full spans shortened to whole columns or rows.
void ThxSpreadSheetReferenceAsString::Build(QString& ABuffer, QStringView AReference, const TRect& AArea,
                                            int ARowOrigin, int AColumnOrigin, bool AR1C1ReferenceStyle)
{
  auto row1 = ThxSpreadSheetReference::Create(AArea.Top, ARowOrigin, hxSpreadSheetMaxRowIndex);
  auto column1 = ThxSpreadSheetReference::Create(AArea.Left, AColumnOrigin, hxSpreadSheetMaxColumnIndex);
  if (AArea.Left == AArea.Right && AArea.Top == AArea.Bottom) {
    Build(ABuffer, AReference, row1, column1, ARowOrigin, AColumnOrigin, AR1C1ReferenceStyle);
    return;
  }
  auto row2 = ThxSpreadSheetReference::Create(AArea.Bottom, ARowOrigin, hxSpreadSheetMaxRowIndex);
  auto column2 = ThxSpreadSheetReference::Create(AArea.Right, AColumnOrigin, hxSpreadSheetMaxColumnIndex);
  NormalizePair(column1, column2, AColumnOrigin, hxSpreadSheetMaxColumnIndex);
  NormalizePair(row1, row2, ARowOrigin, hxSpreadSheetMaxRowIndex);
  // With all four parts omitted, nothing but the separator would be left.
  if (column1.IsAllItems() && column2.IsAllItems() && row1.IsAllItems() && row2.IsAllItems()) {
    // The whole sheet is written A1:XFD1048576.
    MakeExplicit(column1, AColumnOrigin, 0);
    MakeExplicit(column2, AColumnOrigin, hxSpreadSheetMaxColumnIndex);
    MakeExplicit(row1, ARowOrigin, 0);
    MakeExplicit(row2, ARowOrigin, hxSpreadSheetMaxRowIndex);
  }
  // The second end gets no prefix, so the sheet name is written once, in front of the whole area.
  BuildArea(ABuffer, AReference, row1, column1, QStringView(), row2, column2, ARowOrigin, AColumnOrigin,
            AR1C1ReferenceStyle);
}

void ThxSpreadSheetReferenceAsString::BuildArea(QString& ABuffer, QStringView AReference1, ThxSpreadSheetReference ARow1,
                                                ThxSpreadSheetReference AColumn1, QStringView AReference2,
                                                ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2,
                                                int ARowOrigin, int AColumnOrigin, bool AR1C1ReferenceStyle)
{
  Build(ABuffer, AReference1, ARow1, AColumn1, ARowOrigin, AColumnOrigin, AR1C1ReferenceStyle);
  // In R1C1 style one whole column is complete as "C2", so equal ends are written once. A1 style
  // keeps both, as in "B:B". Ends with different prefixes are kept apart even when the references
  // match.
  if (AR1C1ReferenceStyle && ARow1 == ARow2 && AColumn1 == AColumn2 &&
      (AReference2.isEmpty() || AReference2 == AReference1))
    return;
  ABuffer.append(QChar(hxReferenceAreaSeparator));
  Build(ABuffer, AReference2, ARow2, AColumn2, ARowOrigin, AColumnOrigin, AR1C1ReferenceStyle);
}

void ThxSpreadSheetReferenceAsString::BuildArea(QString& ABuffer, const IhxSpreadSheetReferenceLink* ALink1,
                                                ThxSpreadSheetReference ARow1, ThxSpreadSheetReference AColumn1,
                                                const IhxSpreadSheetReferenceLink* ALink2,
                                                ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2,
                                                int ARowOrigin, int AColumnOrigin, bool AR1C1ReferenceStyle)
{
  BuildArea(ABuffer, BuildLinkReference(ALink1), ARow1, AColumn1, BuildLinkReference(ALink2), ARow2, AColumn2,
            ARowOrigin, AColumnOrigin, AR1C1ReferenceStyle);
}

QString ThxSpreadSheetReferenceAsString::BuildArea(const IhxSpreadSheetReferenceLink* ALink1,
                                                   ThxSpreadSheetReference ARow1, ThxSpreadSheetReference AColumn1,
                                                   const IhxSpreadSheetReferenceLink* ALink2,
                                                   ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2,
                                                   int ARowOrigin, int AColumnOrigin, bool AR1C1ReferenceStyle)
{
  QString result;
  result.reserve(32);
  BuildArea(result, ALink1, ARow1, AColumn1, ALink2, ARow2, AColumn2, ARowOrigin, AColumnOrigin, AR1C1ReferenceStyle);
  return result;
}

QString ThxSpreadSheetReferenceAsString::BuildLinkReference(const IhxSpreadSheetReferenceLink* ALink)
{
  // A reference without a link gets an empty prefix.
  return ALink ? ALink->ToString() : QString();
}

QString ThxSpreadSheetReferenceAsString::BuildViewReference(const IhxSpreadSheetViewCaption* AView)
{
  return AView ? BuildViewReference(AView->GetCaption(), AView->GetEscape()) : QString();
}

QString ThxSpreadSheetReferenceAsString::BuildViewReference(const QString& AViewName, ThxDefaultBoolean AEscape)
{
  if (AViewName.isEmpty()) return QString();
  // Only an explicit bFalse leaves the name bare; the default quotes it as well. An apostrophe
  // inside is doubled: It's becomes 'It''s'.
  QString result = AEscape != bFalse ? hxSpreadSheetQuoteString(AViewName, QChar(hxReferenceSheetQuote)) : AViewName;
  result.append(QChar(hxReferenceSheetSeparator));
  return result;
}

// Tells whether a sheet name has to be quoted in a formula: when it does not begin with a letter,
// holds one of the break characters, or could be read as a reference. Case makes no difference to
// the last test, as the parser upper-cases its text, so "a1" counts too.
bool ThxSpreadSheetReferenceAsString::CheckIfViewNameMustBeEscaped(QStringView AName, QStringView ABreakChars)
{
  if (AName.isEmpty()) return false;
  if (!AName.front().isLetter()) return true;
  for (QChar c : AName)
    if (ABreakChars.contains(c)) return true;
  // A name that reads as a cell ("A1", "XFD1048576") or, in R1C1 style, as any reference ("R1C1",
  // "RC", "R", "C2") is no sheet name to other programs unless quoted. Names that read as columns
  // ("Jan", "Tax") are written plainly, as Excel writes them.
  ThxSpreadSheetReference row, column;
  if (hxSpreadSheetTryParseReference(AName, false, row, column) && !row.IsAllItems() && !column.IsAllItems()) return true;
  return hxSpreadSheetTryParseReference(AName, true, row, column);
}

// -------------------------------------------------------------------------------------------------
// ThxSpreadSheetReferencePath

ThxSpreadSheetReferencePath::ThxSpreadSheetReferencePath(int ARow, int AColumn, const IhxSpreadSheetViewCaption* ASheet)
  : FRow(ARow), FColumn(AColumn), FSheet(ASheet)
{
}

// Each node is freed only after its own tail has been moved out of it, so its destructor finds
// nothing more to walk.
ThxSpreadSheetReferencePath::~ThxSpreadSheetReferencePath()
{
  // Frees the tail node by node, so that long chains do not recurse.
  std::unique_ptr<ThxSpreadSheetReferencePath> next = std::move(FNext);
  while (next) next = std::move(next->FNext);
}

// Appends at the end of the chain, which is walked from this node each time.
void ThxSpreadSheetReferencePath::Add(int ARow, int AColumn, const IhxSpreadSheetViewCaption* ASheet)
{
  ThxSpreadSheetReferencePath* last = this;
  while (last->FNext) last = last->FNext.get();
  last->FNext = std::make_unique<ThxSpreadSheetReferencePath>(ARow, AColumn, ASheet);
}

// Undoes the latest Add: only the last node is looked at, and it goes only if row, column and
// sheet all match. Nodes must therefore be removed in the reverse order of adding. The node it is
// called on is not removed, even when it is the only one.
void ThxSpreadSheetReferencePath::Remove(int ARow, int AColumn, const IhxSpreadSheetViewCaption* ASheet)
{
  if (!FNext) return;
  ThxSpreadSheetReferencePath* beforeLast = this;
  while (beforeLast->FNext->FNext) beforeLast = beforeLast->FNext.get();
  const ThxSpreadSheetReferencePath& last = *beforeLast->FNext;
  if (last.FRow == ARow && last.FColumn == AColumn && last.FSheet == ASheet) beforeLast->FNext.reset();
}

// Gives this node alone, not the chain behind it, as a relative A1 reference: row 4 and column 1
// give "B5", after the sheet prefix if there is a sheet.
QString ThxSpreadSheetReferencePath::ToString() const
{
  QString result = ThxSpreadSheetReferenceAsString::BuildViewReference(FSheet);
  AppendColumnLetters(result, FColumn);
  AppendNumber(result, std::int64_t(FRow) + 1);
  return result;
}

// -------------------------------------------------------------------------------------------------
// Text helpers

QString hxSpreadSheetQuoteString(QStringView AText, QChar AQuote)
{
  QString result;
  result.reserve(AText.size() + 2);
  result.append(AQuote);
  for (QChar c : AText) {
    result.append(c);
    // Doubling a quote inside the text lets a reader tell it from the closing one.
    if (c == AQuote) result.append(c);
  }
  result.append(AQuote);
  return result;
}

// Turns each pair of quotes into one and keeps a single quote as it is. The surrounding quotes are
// not taken off, so callers pass the inner text.
QString hxSpreadSheetUnescapeQuotes(QStringView AText, QChar AQuote)
{
  QString result;
  result.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    result.append(AText[i]);
    if (AText[i] == AQuote && i + 1 < AText.size() && AText[i + 1] == AQuote) ++i;
  }
  return result;
}

// Reads a text that must be one reference from beginning to end, in upper or lower case. If a
// reference is followed by more text, as in "A1+B2", the result is false although ARow and AColumn
// have been set, so they count only on true.
bool hxSpreadSheetTryParseReference(QStringView AText, bool AR1C1ReferenceStyle, ThxSpreadSheetReference& ARow,
                                    ThxSpreadSheetReference& AColumn)
{
  // The scanners read upper-cased text; plain ASCII is upper-cased on the stack.
  std::array<char16_t, 64> buffer;
  QString upper;
  // May come to point into buffer or upper, which is why both are declared outside the branches
  // and live until the parse is done.
  QStringView text = AText;
  if (!IsAsciiUpper(AText)) {
    // Text longer than the buffer or with a character beyond ASCII goes through QString instead.
    // The loop stops at the first such character, and what it has copied is dropped.
    bool ascii = AText.size() <= qsizetype(buffer.size());
    for (qsizetype i = 0; ascii && i < AText.size(); ++i) {
      const char16_t c = AText[i].unicode();
      if (c >= 0x80) ascii = false;
      buffer[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    }
    if (ascii) {
      text = QStringView(buffer.data(), AText.size());
    } else {
      upper = AText.toString().toUpper();
      text = upper;
    }
  }
  // Positions are 1-based ints, and the one behind the last character has to fit as well.
  if (text.size() > hxMaxInt - 1) return false;
  int pos = 1;
  // Measured on the upper-cased text, since upper-casing beyond ASCII can change the length: "ß"
  // becomes "SS".
  const int finish = int(text.size());
  return ThxSpreadSheetReferenceParser::Parse(text, AR1C1ReferenceStyle, pos, finish, ARow, AColumn) &&
         pos == finish + 1;
}

// Returns plain numbers, with hxMaxInt for a part the text leaves out: "B" gives column 1 and row
// hxMaxInt. Relative R1C1 parts come back as bare offsets, so "R[-1]C" gives row -1 and column 0.
// Both outputs stay unchanged on failure.
bool hxSpreadSheetTryStringToCellReference(QStringView AText, bool AR1C1ReferenceStyle, int& ARow, int& AColumn)
{
  ThxSpreadSheetReference row, column;
  if (!hxSpreadSheetTryParseReference(AText, AR1C1ReferenceStyle, row, column)) return false;
  ARow = row.IsAllItems() ? hxMaxInt : row.Offset();
  AColumn = column.IsAllItems() ? hxMaxInt : column.Offset();
  return true;
}

bool hxSpreadSheetTryStringToArea(QStringView AText, bool AR1C1ReferenceStyle, TRect& AArea)
{
  int left, top, right, bottom;
  // The text is split at the first separator. A second one ends up in the right half, which then
  // cannot be read in full, so "A1:B2:C3" fails.
  const qsizetype colon = AText.indexOf(QChar(hxReferenceAreaSeparator));
  if (colon < 0) {
    if (!hxSpreadSheetTryStringToCellReference(AText, AR1C1ReferenceStyle, top, left)) return false;
    AArea = hxSpreadSheetMakeArea(left, top, left, top);
    return true;
  }
  if (!hxSpreadSheetTryStringToCellReference(AText.left(colon), AR1C1ReferenceStyle, top, left) ||
      !hxSpreadSheetTryStringToCellReference(AText.mid(colon + 1), AR1C1ReferenceStyle, bottom, right))
    return false;
  // A part missing on the left means from the beginning, one missing on the right stays hxMaxInt
  // as an open end: "B:C" gives left 1, top 0, right 2 and bottom hxMaxInt.
  if (left == hxMaxInt) left = 0;
  if (top == hxMaxInt) top = 0;
  if (right < 0) right = hxMaxInt;
  AArea = hxSpreadSheetMakeArea(left, top, right, bottom);
  return true;
}

// Reads A1 style only and reports failure as -1 in both outputs. A whole column or row is no
// failure: its missing part is hxMaxInt, which callers that need a single cell have to check.
void hxSpreadSheetStringToCellReference(QStringView AText, int& ARow, int& AColumn)
{
  if (!hxSpreadSheetTryStringToCellReference(AText, false, ARow, AColumn)) {
    ARow = -1;
    AColumn = -1;
  }
}

TRect hxSpreadSheetStringToArea(QStringView AText)
{
  TRect result;
  // Text that cannot be read gives the invalid area, as there is no other sign of failure.
  return hxSpreadSheetTryStringToArea(AText, false, result) ? result : hxSpreadSheetInvalidArea();
}

QString hxSpreadSheetAreaReference(const TRect& AArea, bool AR1C1ReferenceStyle,
                                   ThxSpreadSheetCellReferenceOptions AOptions, const QString& AViewName)
{
  QString result;
  result.reserve(32);
  QString prefix;
  // An empty view name gives an empty prefix, even when the sheet name is asked for.
  if (AOptions.Contains(croSheetName)) prefix = ThxSpreadSheetReferenceAsString::BuildViewReference(AViewName, bDefault);
  // The origin carries the choice of style: -1 for an absolute row or column, 0 for a relative
  // one, which is then counted from the first row or column.
  ThxSpreadSheetReferenceAsString::Build(result, prefix, AArea, AOptions.Contains(croAbsoluteRow) ? -1 : 0,
                                         AOptions.Contains(croAbsoluteColumn) ? -1 : 0, AR1C1ReferenceStyle);
  return result;
}

QString hxSpreadSheetCellReference(int ARow, int AColumn, bool AR1C1ReferenceStyle, const QString& AViewName,
                                   ThxSpreadSheetCellReferenceOptions AOptions)
{
  // The area takes its arguments as left, top, right, bottom, so the column comes before the row
  // here. Equal corners make Build write a single cell.
  return hxSpreadSheetAreaReference(hxSpreadSheetMakeArea(AColumn, ARow, AColumn, ARow), AR1C1ReferenceStyle, AOptions,
                                    AViewName);
}

// Writes the area relative to a given cell, which shows in R1C1 style: row 2 seen from origin row
// 4 is "R[-2]".
QString hxSpreadSheetAreaReferenceFromOrigin(const TRect& AArea, bool AR1C1ReferenceStyle, int ARowOrigin,
                                             int AColumnOrigin)
{
  QString result;
  result.reserve(32);
  hxSpreadSheetAppendAreaReference(result, AArea, AR1C1ReferenceStyle, ARowOrigin, AColumnOrigin);
  return result;
}

void hxSpreadSheetAppendAreaReference(QString& ABuffer, const TRect& AArea, bool AR1C1ReferenceStyle, int ARowOrigin,
                                      int AColumnOrigin)
{
  ThxSpreadSheetReferenceAsString::Build(ABuffer, QStringView(), AArea, ARowOrigin, AColumnOrigin, AR1C1ReferenceStyle);
}

// The punctuation that Excel does not allow in sheet names, and the control characters 0 and 3.
bool hxSpreadSheetIsForbiddenViewCaptionChar(QChar AChar)
{
  switch (AChar.unicode()) {
  case 0: case 3: case u'*': case u'/': case u':': case u'?': case u'[': case u'\\': case u']':
    return true;
  default:
    return false;
  }
}

// Makes a caption acceptable in place instead of rejecting it. The result can be empty, and it is
// not compared with the names of other sheets.
void hxSpreadSheetValidateViewCaption(QString& ACaption, bool AKeepOuterApostrophes)
{
  for (QChar& c : ACaption)
    if (hxSpreadSheetIsForbiddenViewCaptionChar(c)) c = u' ';
  // Excel allows sheet names of at most 31 characters. Cutting comes before the trimming below, so
  // an apostrophe that the cut leaves at the end is removed too.
  ACaption.truncate(31);
  if (AKeepOuterApostrophes) return;
  // Finds the part between the outer apostrophes; those inside the name stay. A caption of nothing
  // but apostrophes ends with first equal to last and becomes empty.
  qsizetype first = 0, last = ACaption.size();
  while (first < last && ACaption[first] == hxReferenceSheetQuote) ++first;
  while (last > first && ACaption[last - 1] == hxReferenceSheetQuote) --last;
  ACaption = ACaption.mid(first, last - first);
}
