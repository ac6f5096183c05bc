// Cell references and areas: the 64-bit row/column reference record, the A1 and R1C1 reference
// scanners, column names, reference texts with their sheet prefixes, the chain of cells the formula
// engine keeps while it follows references, and the small reference text helpers.
//
// Areas are TRects of inclusive 0-based indexes: Left the first column, Top the first row, Right
// the last column, Bottom the last row. TRect's own Width, Contains and Intersects count pixels
// with exclusive edges and are not meant for areas: use the area helpers of spreadsheet_values.h.
#pragma once

#include "platform/core/flag_set.h"
#include "platform/core/geometry.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <limits>
#include <memory>

class IhxSpreadSheetReferenceLink;

// Sheet limits.
inline constexpr int hxSpreadSheetMaxColumnCount = 16384;
inline constexpr int hxSpreadSheetMaxRowCount = 1048576;
inline constexpr int hxSpreadSheetMaxColumnIndex = hxSpreadSheetMaxColumnCount - 1;
inline constexpr int hxSpreadSheetMaxRowIndex = hxSpreadSheetMaxRowCount - 1;
// The most items an array may have, four whole columns: the cells an array formula fills, and the
// items of an array worked out during a calculation (each a token of its own, about 200 bytes). A
// file naming the whole sheet would ask for 17 billion.
inline constexpr qint64 hxSpreadSheetMaxArrayItems = qint64(4) * hxSpreadSheetMaxRowCount;

inline constexpr int hxMaxInt = std::numeric_limits<std::int32_t>::max();
inline constexpr int hxMinInt = std::numeric_limits<std::int32_t>::min();

// The special characters of reference texts.
inline constexpr char16_t hxReferenceAbsoluteChar = u'$';
inline constexpr char16_t hxReferenceOffsetOpenChar = u'[';
inline constexpr char16_t hxReferenceOffsetCloseChar = u']';
inline constexpr char16_t hxReferenceRowChar = u'R';
inline constexpr char16_t hxReferenceColumnChar = u'C';
inline constexpr char16_t hxReferenceAreaSeparator = u':';
inline constexpr char16_t hxReferenceSheetSeparator = u'!';
inline constexpr char16_t hxReferenceSheetQuote = u'\'';

// Three-state settings that defer to an owner's value.
enum ThxDefaultBoolean { bFalse, bTrue, bDefault };

enum ThxSpreadSheetCellReferenceOption { croAbsoluteColumn, croAbsoluteRow, croSheetName };
using ThxSpreadSheetCellReferenceOptions = FlagSet<ThxSpreadSheetCellReferenceOption>;

// An area from its four inclusive indexes.
constexpr TRect hxSpreadSheetMakeArea(int ALeft, int ATop, int ARight, int ABottom) noexcept
{
  return TRect(ALeft, ATop, ARight, ABottom);
}
// (-1, -1, -1, -1): what a failed reading or a missing area gives.
constexpr TRect hxSpreadSheetInvalidArea() noexcept { return hxSpreadSheetMakeArea(-1, -1, -1, -1); }
// (0, 0, 0, 0).
constexpr TRect hxSpreadSheetNullArea() noexcept { return hxSpreadSheetMakeArea(0, 0, 0, 0); }

// A row or column reference: low 32 bits flags, high 32 bits a signed offset (the index itself
// when absolute, the distance from the anchor when relative, nothing when all items).
class ThxSpreadSheetReference {
public:
  static constexpr std::uint32_t FlagAbsolute = 1;
  static constexpr std::uint32_t FlagAllItems = 2;
  static constexpr std::uint32_t FlagError = 4;

  constexpr ThxSpreadSheetReference() noexcept = default;

  static constexpr ThxSpreadSheetReference Create(std::uint64_t AValue) noexcept
  {
    ThxSpreadSheetReference r;
    r.FValue = AValue;
    return r;
  }
  static constexpr ThxSpreadSheetReference Create(int AIndex, bool AIsAbsolute) noexcept
  {
    ThxSpreadSheetReference r;
    r.SetOffset(AIndex);
    r.SetIsAbsolute(AIsAbsolute);
    return r;
  }
  // Absolute when AOrigin < 0; an offset beyond AMaxIndex makes it all items.
  static constexpr ThxSpreadSheetReference Create(int AIndex, int AOrigin, int AMaxIndex) noexcept
  {
    ThxSpreadSheetReference r;
    r.SetIsAbsolute(AOrigin < 0);
    r.SetOffset(r.IsAbsolute() ? AIndex : Saturate(std::int64_t(AIndex) - AOrigin));
    if (r.Offset() > AMaxIndex) r.SetIsAllItems(true);
    return r;
  }
  static constexpr ThxSpreadSheetReference AllItems() noexcept { return Create(std::uint64_t(FlagAllItems)); }
  static constexpr ThxSpreadSheetReference Invalid() noexcept
  {
    return Create(std::uint64_t(std::uint32_t(hxMinInt)) << 32);
  }

  constexpr std::uint64_t Value() const noexcept { return FValue; }
  constexpr std::uint32_t Flags() const noexcept { return std::uint32_t(FValue); }
  constexpr void SetFlags(std::uint32_t AFlags) noexcept
  {
    FValue = (FValue & 0xFFFFFFFF00000000ull) | (AFlags & (FlagAbsolute | FlagAllItems | FlagError));
  }
  constexpr int Offset() const noexcept { return std::int32_t(std::uint32_t(FValue >> 32)); }
  // MaxInt makes the reference all items; any other value clears that flag.
  constexpr void SetOffset(int AOffset) noexcept
  {
    FValue = (std::uint64_t(std::uint32_t(AOffset)) << 32) | (FValue & 0xFFFFFFFFull);
    SetIsAllItems(AOffset == hxMaxInt);
  }
  constexpr bool IsAbsolute() const noexcept { return Flags() & FlagAbsolute; }
  constexpr void SetIsAbsolute(bool AValue) noexcept { SetFlag(FlagAbsolute, AValue); }
  constexpr bool IsAllItems() const noexcept { return Flags() & FlagAllItems; }
  constexpr void SetIsAllItems(bool AValue) noexcept { SetFlag(FlagAllItems, AValue); }
  constexpr bool IsError() const noexcept { return Flags() & FlagError; }
  constexpr void SetIsError(bool AValue) noexcept { SetFlag(FlagError, AValue); }

  // -1 when invalid, MaxInt when all items, the offset when absolute, else AOrigin + offset.
  constexpr int ActualValue(int AOrigin) const noexcept
  {
    if (IsError()) return -1;
    if (IsAllItems()) return hxMaxInt;
    if (IsAbsolute()) return Offset();
    return Saturate(std::int64_t(AOrigin) + Offset());
  }
  // Points the reference at AValue; a negative result makes it invalid.
  constexpr void SetActualValue(int AOrigin, int AValue) noexcept
  {
    SetOffset(IsAbsolute() ? AValue : Saturate(std::int64_t(AValue) - AOrigin));
    SetIsError(IsError() || ActualValue(AOrigin) < 0);
  }
  // Moves a relative reference that is neither invalid nor all items.
  constexpr void Move(int ADelta) noexcept
  {
    if (!IsAbsolute() && !IsError() && !IsAllItems()) SetOffset(Saturate(std::int64_t(Offset()) + ADelta));
  }
  constexpr void Reset() noexcept { FValue = 0; }

  // Follows a change of the rows (or columns) AIndex1..AIndex2: deleted when ANewIndex1 < 0, else
  // every index from AIndex1 on moves by ANewIndex1 - AIndex1. True when the reference changed or
  // became invalid.
  bool UpdateReference(int AOrigin, int AIndex1, int AIndex2, int ANewIndex1, bool AMoveReference,
                       bool AMoveOrigin) noexcept;
  // The same for the span from this reference to APoint2 (the last corner along the same
  // dimension); a span that disappears makes both invalid.
  bool UpdateAreaReference(int AOrigin, int AIndex1, int AIndex2, int ANewIndex1, ThxSpreadSheetReference& APoint2,
                           bool AMoveReference, bool AMoveOrigin) noexcept;

  friend constexpr bool operator==(ThxSpreadSheetReference a, ThxSpreadSheetReference b) noexcept
  {
    return a.FValue == b.FValue;
  }

private:
  static constexpr int Saturate(std::int64_t v) noexcept
  {
    return v > hxMaxInt ? hxMaxInt : v < hxMinInt ? hxMinInt : int(v);
  }
  constexpr void SetFlag(std::uint32_t AFlag, bool AOn) noexcept
  {
    SetFlags(AOn ? (Flags() | AFlag) : (Flags() & ~AFlag));
  }

  std::uint64_t FValue = 0;
};

// The A1 and R1C1 scanners. Positions are 1-based; the text must be upper-cased. Numbers saturate
// while they are read, and a row or column outside the sheet (including row 0 and column 0 of the
// 1-based texts) makes the reading fail.
class ThxSpreadSheetReferenceParser {
public:
  // Reads one cell, row or column reference from AStartPos to AFinishPos; on success AStartPos is
  // the position after it (AFinishPos + 1 when it runs to the end). Allocates nothing.
  static bool Parse(QStringView AUpCaseString, bool AR1C1ReferenceStyle, int& AStartPos, int AFinishPos,
                    ThxSpreadSheetReference& ARow, ThxSpreadSheetReference& AColumn) noexcept;
  static bool ParseA1(QStringView AUpCaseString, int& AStartPos, int AFinishPos, ThxSpreadSheetReference& ARow,
                      ThxSpreadSheetReference& AColumn) noexcept;
  static bool ParseR1C1(QStringView AUpCaseString, int& AStartPos, int AFinishPos, ThxSpreadSheetReference& ARow,
                        ThxSpreadSheetReference& AColumn) noexcept;
};

// Column names: letters A..XFD, or 1-based numbers in R1C1 style.
class ThxSpreadSheetColumnReferences {
public:
  static QString NameByIndex(int AIndex, bool AR1C1ReferenceStyle = false);
  // Appends the name to ABuffer (letters for a negative index: nothing).
  static void AppendNameByIndex(QString& ABuffer, int AIndex, bool AR1C1ReferenceStyle = false);
  static bool TryIndexByName(QStringView AName, int& AIndex, bool AR1C1ReferenceStyle = false);
  static int IndexByName(QStringView AName, bool AR1C1ReferenceStyle = false);
};

// Implemented by the sheets: what a sheet prefix of a reference text is built from.
class IhxSpreadSheetViewCaption {
public:
  virtual ~IhxSpreadSheetViewCaption() = default;
  virtual QString GetCaption() const = 0;
  // Whether the caption must be quoted (bDefault quotes it too).
  virtual ThxDefaultBoolean GetEscape() const = 0;
};

// Writing reference texts. The buffer forms append to the caller's string.
class ThxSpreadSheetReferenceAsString {
public:
  static void Build(QString& ABuffer, QStringView AReference, ThxSpreadSheetReference ARow,
                    ThxSpreadSheetReference AColumn, int ARowOrigin, int AColumnOrigin, bool AR1C1ReferenceStyle);
  static QString Build(QStringView AReference, ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn,
                       int ARowOrigin, int AColumnOrigin, bool AR1C1ReferenceStyle);
  static QString Build(const IhxSpreadSheetReferenceLink* ALink, ThxSpreadSheetReference ARow,
                       ThxSpreadSheetReference AColumn, int ARowOrigin, int AColumnOrigin, bool AR1C1ReferenceStyle);
  // An area; the whole sheet is written with both corners explicit.
  static void Build(QString& ABuffer, QStringView AReference, const TRect& AArea, int ARowOrigin, int AColumnOrigin,
                    bool AR1C1ReferenceStyle);

  static void BuildArea(QString& ABuffer, QStringView AReference1, ThxSpreadSheetReference ARow1,
                        ThxSpreadSheetReference AColumn1, QStringView AReference2, ThxSpreadSheetReference ARow2,
                        ThxSpreadSheetReference AColumn2, int ARowOrigin, int AColumnOrigin, bool AR1C1ReferenceStyle);
  static void BuildArea(QString& ABuffer, const IhxSpreadSheetReferenceLink* ALink1, ThxSpreadSheetReference ARow1,
                        ThxSpreadSheetReference AColumn1, const IhxSpreadSheetReferenceLink* ALink2,
                        ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2, int ARowOrigin,
                        int AColumnOrigin, bool AR1C1ReferenceStyle);
  static QString BuildArea(const IhxSpreadSheetReferenceLink* ALink1, ThxSpreadSheetReference ARow1,
                           ThxSpreadSheetReference AColumn1, const IhxSpreadSheetReferenceLink* ALink2,
                           ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2, int ARowOrigin,
                           int AColumnOrigin, bool AR1C1ReferenceStyle);

  static QString BuildLinkReference(const IhxSpreadSheetReferenceLink* ALink);
  static QString BuildViewReference(const IhxSpreadSheetViewCaption* AView);
  static QString BuildViewReference(const QString& AViewName, ThxDefaultBoolean AEscape);

  // Whether a sheet name must be quoted in a reference: it starts with no letter, holds a break
  // character or reads as a cell reference.
  static bool CheckIfViewNameMustBeEscaped(QStringView AName, QStringView ABreakChars);
};

// A node of a chain of cells; owns its tail.
class ThxSpreadSheetReferencePath {
public:
  ThxSpreadSheetReferencePath(int ARow, int AColumn, const IhxSpreadSheetViewCaption* ASheet);
  ~ThxSpreadSheetReferencePath();
  ThxSpreadSheetReferencePath(const ThxSpreadSheetReferencePath&) = delete;
  ThxSpreadSheetReferencePath& operator=(const ThxSpreadSheetReferencePath&) = delete;

  // Appends a node after the last one.
  void Add(int ARow, int AColumn, const IhxSpreadSheetViewCaption* ASheet);
  // Unlinks and frees the last node when it is not this one and holds exactly these values.
  void Remove(int ARow, int AColumn, const IhxSpreadSheetViewCaption* ASheet);
  // 'Sheet 1'!B3
  QString ToString() const;

  int FRow;
  int FColumn;
  const IhxSpreadSheetViewCaption* FSheet;  // not owned
  std::unique_ptr<ThxSpreadSheetReferencePath> FNext;
};

// Text helpers.
QString hxSpreadSheetQuoteString(QStringView AText, QChar AQuote);
QString hxSpreadSheetUnescapeQuotes(QStringView AText, QChar AQuote);
// The whole text must be one reference (case does not matter).
bool hxSpreadSheetTryParseReference(QStringView AText, bool AR1C1ReferenceStyle, ThxSpreadSheetReference& ARow,
                                    ThxSpreadSheetReference& AColumn);
// Each part gives MaxInt when all items, else its offset.
bool hxSpreadSheetTryStringToCellReference(QStringView AText, bool AR1C1ReferenceStyle, int& ARow, int& AColumn);
bool hxSpreadSheetTryStringToArea(QStringView AText, bool AR1C1ReferenceStyle, TRect& AArea);
// A1 style; -1 and -1 when the text does not read.
void hxSpreadSheetStringToCellReference(QStringView AText, int& ARow, int& AColumn);
// A1 style; the invalid area when the text does not read.
TRect hxSpreadSheetStringToArea(QStringView AText);
QString hxSpreadSheetAreaReference(const TRect& AArea, bool AR1C1ReferenceStyle,
                                   ThxSpreadSheetCellReferenceOptions AOptions = {},
                                   const QString& AViewName = QString());
QString hxSpreadSheetCellReference(int ARow, int AColumn, bool AR1C1ReferenceStyle = false,
                                   const QString& AViewName = QString(),
                                   ThxSpreadSheetCellReferenceOptions AOptions = {});
QString hxSpreadSheetAreaReferenceFromOrigin(const TRect& AArea, bool AR1C1ReferenceStyle, int ARowOrigin,
                                             int AColumnOrigin);
void hxSpreadSheetAppendAreaReference(QString& ABuffer, const TRect& AArea, bool AR1C1ReferenceStyle, int ARowOrigin,
                                      int AColumnOrigin);
// Whether a sheet caption may not hold the character (\ / ? * : [ ] and the characters 0 and 3).
bool hxSpreadSheetIsForbiddenViewCaptionChar(QChar AChar);
// Replaces the characters a sheet caption may not hold by spaces, keeps at most 31 characters and
// drops apostrophes at both ends (unless AKeepOuterApostrophes: a file's formulas name its sheets
// with them).
void hxSpreadSheetValidateViewCaption(QString& ACaption, bool AKeepOuterApostrophes = false);
