// Cell values shared by the workbook model and the formula engine: error codes, date systems,
// single cells and vectors of values, area lists, reading typed text as a value, the one ordering
// of cell values, locale-aware text comparison, error literals, EMU units and area arithmetic.
//
// Areas are TRects of inclusive indexes (see spreadsheet_references.h).
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/variant.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QCollatorSortKey>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Error values travel beside a value.
enum ThxSpreadSheetFormulaErrorCode : std::uint8_t { ecNone, ecNull, ecDivByZero, ecValue, ecRefErr, ecName, ecNUM, ecNA };

// One cell carried between the workbook and the file formats.
class ThxSpreadSheetCellData {
public:
  ThxSpreadSheetCellData(int ARow, int AColumn, const Variant& AValue) : Row(ARow), Column(AColumn), Value(AValue) {}

  int Row;
  int Column;
  Variant Value;
};

struct ThxSpreadSheetVectorValue {
  ThxSpreadSheetFormulaErrorCode ErrorCode = ecNone;
  Variant Value;

  static ThxSpreadSheetVectorValue Create(const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode)
  {
    return {AErrorCode, AValue};
  }
  bool IsError() const { return ErrorCode != ecNone; }
};

// A one-dimensional sequence of values that the formula engine walks.
class ThxSpreadSheetVector {
public:
  virtual ~ThxSpreadSheetVector() = default;

  virtual ThxSpreadSheetVectorValue GetItem(int AIndex) const = 0;
  virtual int GetLength() const { return 0; }
  // The first item that is a number or a date (not a Boolean) equal to 0; -1 when none.
  virtual int GetFirstZeroValueIndex() const;
  // The first item equal to AValue (texts ignoring case), or matching it as a wildcard mask when
  // ANeedMaskSearch; -1 when none. Walks with GetNextItemIndex.
  virtual int GetItemIndex(const Variant& AValue, bool ANeedMaskSearch) const;
  virtual int GetNextItemIndex(int AIndex, bool AForward) const { return AForward ? AIndex + 1 : AIndex - 1; }

  int Length() const { return GetLength(); }
  ThxSpreadSheetVectorValue Items(int AIndex) const { return GetItem(AIndex); }

protected:
  int FAnchorItemsIndex = 0;
  bool FIsAllItems = false;
};

class ThxSpreadSheetSimpleVector : public ThxSpreadSheetVector {
public:
  explicit ThxSpreadSheetSimpleVector(int ACapacity = 0) { FData.reserve(size_t(std::max(ACapacity, 0))); }

  void Add(const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode = ecNone)
  {
    FData.push_back(ThxSpreadSheetVectorValue::Create(AValue, AErrorCode));
  }
  ThxSpreadSheetVectorValue GetItem(int AIndex) const override { return FData.at(size_t(AIndex)); }
  int GetLength() const override { return int(FData.size()); }

private:
  std::vector<ThxSpreadSheetVectorValue> FData;
};

struct ThxSpreadSheetFormulaTokenDimension {
  int RowCount = 0;
  int ColumnCount = 0;

  void SetDimension(int ARowCount, int AColumnCount)
  {
    RowCount = ARowCount;
    ColumnCount = AColumnCount;
  }
  qint64 Count() const { return qint64(RowCount) * ColumnCount; }
  friend bool operator==(const ThxSpreadSheetFormulaTokenDimension&, const ThxSpreadSheetFormulaTokenDimension&) = default;
};

// A list of areas that reports every insertion, removal and clearing through OnChange.
class ThxSpreadSheetAreaList {
public:
  using TChangeEvent = std::function<void(ThxSpreadSheetAreaList& ASender)>;

  ThxSpreadSheetAreaList() = default;
  ThxSpreadSheetAreaList(const ThxSpreadSheetAreaList&) = delete;
  ThxSpreadSheetAreaList& operator=(const ThxSpreadSheetAreaList&) = delete;

  int Count() const { return int(FItems.size()); }
  const TRect& Items(int AIndex) const { return FItems.at(size_t(AIndex)); }
  const TRect& operator[](int AIndex) const { return Items(AIndex); }
  const std::vector<TRect>& Areas() const { return FItems; }
  void SetCapacity(int ACapacity) { FItems.reserve(size_t(std::max(ACapacity, 0))); }

  int Add(const TRect& AArea);
  void Insert(int AIndex, const TRect& AArea);
  void Delete(int AIndex);
  // Fires once when the list held areas.
  void Clear();

  // Clears, then appends every area of AList.
  void Assign(const ThxSpreadSheetAreaList& AList);
  // Areas separated by ";"; parts that do not read as valid areas are skipped.
  void AssignFromString(const QString& S);
  // The A1 texts of the areas joined by ";", without "$" and sheet names.
  QString ToString() const;
  // The union of all areas; the null area for an empty list.
  TRect BoundingRect() const;
  std::unique_ptr<ThxSpreadSheetAreaList> Clone() const;
  bool Contains(int ARow, int AColumn) const;
  bool Intersects(const TRect& AArea) const;
  // Same count and equal areas in the same order.
  bool Equals(const ThxSpreadSheetAreaList* AList) const;

  const TChangeEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TChangeEvent AValue) { FOnChange = std::move(AValue); }

protected:
  virtual void Notify();

private:
  std::vector<TRect> FItems;
  TChangeEvent FOnChange;
};

// ---------------------------------------------------------------------------------------------
// Text to value

// A typed text as a cell value: Null for an empty text, a Currency with the currency string, a
// number (a whole number as its integral Double), a Boolean literal, or a date-time in the
// settings' date system (a time of day alone is the fraction of a day in every date system, and
// ATimeOnly, when given, tells it apart). False when the text is none of them (it stays text),
// among them texts with "=" or a double quote, numbers too large for a Currency, and dates
// before 1904-01-01 in the 1904 date system.
bool hxSpreadSheetTextToValue(const QString& AText, Variant& AValue, const ThxSpreadSheetFormatSettings& AFormatSettings,
                              bool* ATimeOnly = nullptr);
// Whether hxSpreadSheetTextToValue reads every text that hxTryReadPlainFloat reads (plain ASCII,
// "." as the separator) as that number, passed through hxSpreadSheetEnteredNumber: the settings'
// decimal separator is "." and their currency string cannot be in such a text.
bool hxSpreadSheetReadsPlainNumbersAsWritten(const ThxSpreadSheetFormatSettings& AFormatSettings);
// The number a typed entry read as ANumber gives: within 1E-16 of a whole number, that number.
double hxSpreadSheetEnteredNumber(double ANumber);
// The built-in currency format a typed amount with the currency string shows with.
inline constexpr int hxSpreadSheetEnteredCurrencyFormatCodeID = 7;
// A typed or pasted number that hxSpreadSheetTextToValue leaves as text: a percentage ("9%",
// "-12.5 %") as its hundredth, with AFormatCodeID the percent format it shows with (9 "0%", or 10
// "0.00%" when decimals were typed); or an accounting negative, a number in parentheses, grouped
// in thousands or not, as its negative: "(4)" and "(1,234.5)" with AFormatCodeID -1, "(4%)" with
// the percent format, "$(5.25)" (the currency string before the parentheses) with the currency
// format hxSpreadSheetEnteredCurrencyFormatCodeID.
bool hxSpreadSheetTryEnteredTextToNumber(const QString& AText, double& AValue, int& AFormatCodeID,
                                         const ThxSpreadSheetFormatSettings& AFormatSettings);
// A number written with the currency string: "$5", "($5)", "-$5", "$1,234.50".
bool hxSpreadSheetTryTextToCurrency(const QString& AText, double& AValue, const ThxSpreadSheetFormatSettings& AFormatSettings);
// A date, optionally followed by a time of day (retried with the other common separators), else
// a time of day (ATimeOnly, when given, says which).
bool hxSpreadSheetTryStrToDateTime(const QString& AText, TDateTime& AValue,
                                   const ThxSpreadSheetCustomFormatSettings& AFormatSettings, bool* ATimeOnly = nullptr);
// Splits a criteria text such as "<=5" or ">abc" into its operation (opEQ when it has none) and
// its value (read as by hxSpreadSheetTextToValue, else the upper-cased text).
void hxSpreadSheetParseCondition(const QString& AText, const ThxSpreadSheetFormatSettings& AFormatSettings,
                                 Variant& AValue, ThxSpreadSheetFormulaOperation& AOperation);
// The text begins with "=".
bool hxSpreadSheetIsFormula(const QString& AText);

// ---------------------------------------------------------------------------------------------
// Comparison and text helpers

// The one ordering of cell values: -1, 0 or 1. Empty and Null count as 0 against numbers and as
// the empty text against texts; numbers (dates included) < strings < Booleans; texts compare by
// the user's locale, ignoring case unless ACaseSensitive.
int hxSpreadSheetVarCompare(const Variant& AValue1, const Variant& AValue2, bool ACaseSensitive = false);
// The platform's comparison of two values; raises EhxSpreadSheetError when they cannot be compared.
int hxSpreadSheetVarCompareCore(const Variant& AValue1, const Variant& AValue2);
// Empty or Null.
bool hxSpreadSheetVarIsEmpty(const Variant& AValue);
// An integer, Boolean, Double, Currency or date.
bool hxSpreadSheetIsNumericValue(const Variant& AValue);

// Same length and equal by the user's locale ignoring case.
bool hxSpreadSheetSameText(const QString& S1, const QString& S2);
// The user's locale ordering ignoring case: -1, 0 or 1.
int hxSpreadSheetCompareText(const QString& S1, const QString& S2);
// A key of a text under that ordering ignoring case: texts that are the same text
// (hxSpreadSheetSameText) have equal keys, so an ordered index of keys finds every text the same
// as another among those of its key.
QCollatorSortKey hxSpreadSheetTextSortKey(const QString& S);
QString hxSpreadSheetUpperCase(const QString& S);

// The localized error literal ("#N/A" ...); empty for ecNone.
QString hxSpreadSheetErrorCodeToString(ThxSpreadSheetFormulaErrorCode ACode);
// The error code whose literal equals AText ignoring case (ecNone for an empty text); false and
// ACode unchanged when there is none.
bool hxSpreadSheetTryStringToErrorCode(const QString& AText, ThxSpreadSheetFormulaErrorCode& ACode);

// Holds the localized Boolean literals that reading typed text compares with, and reloads them
// when the translation changes. Registered at program start-up.
class ThxSpreadSheetLocalizationHelper : public IhxResourceStringsListener {
public:
  static void Register();
  static void Unregister();
  // The literals (loaded on demand when the helper is not registered).
  static QString TrueText();
  static QString FalseText();

  void TranslationChanged() override;

private:
  void Load();
};

// ---------------------------------------------------------------------------------------------
// Dates and units

inline constexpr double hxSpreadSheet1904DateOffset = 1462;  // 1904-01-01 as a date-time serial

double hxSpreadSheetDateTimeFromSystem(ThxSpreadSheetDateTimeSystem ASystem, double AValue);
double hxSpreadSheetDateTimeToSystem(ThxSpreadSheetDateTimeSystem ASystem, double AValue);
// 0 <= AValue <= 2958465.99999 (the end of the year 9999).
bool hxSpreadSheetIsValidDateTime(double AValue);

inline constexpr int hxSpreadSheetEMUPerPixel = 9525;
// Rounded to the nearest pixel, halves to even.
int hxSpreadSheetEMUToPixels(qint64 AValue);
float hxSpreadSheetEMUToFloatPixels(qint64 AValue);
qint64 hxSpreadSheetPixelsToEMU(int AValue);
qint64 hxSpreadSheetFloatPixelsToEMU(double AValue);
TRect hxSpreadSheetEMURectToPixels(const TRect& AValue);

// ---------------------------------------------------------------------------------------------
// Areas (inclusive indexes; a size is columns x rows)

TRect hxSpreadSheetAreaFromSize(const TPoint& ATopLeft, const QSize& ASize);
int hxSpreadSheetAreaWidth(const TRect& AArea);
int hxSpreadSheetAreaHeight(const TRect& AArea);
QSize hxSpreadSheetAreaSize(const TRect& AArea);
void hxSpreadSheetUnionAreas(const TRect& A, const TRect& B, TRect& R);
// False and R the null area when they do not overlap.
bool hxSpreadSheetIntersectAreas(const TRect& A, const TRect& B, TRect& R);
bool hxSpreadSheetAreasIntersect(const TRect& A, const TRect& B);
bool hxSpreadSheetAreaContainsArea(const TRect& A, const TRect& B);
bool hxSpreadSheetAreaContainsCell(const TRect& A, int ARow, int AColumn);
bool hxSpreadSheetAreaContainsColumn(const TRect& A, int AColumn);
bool hxSpreadSheetAreaContainsRow(const TRect& A, int ARow);
TRect hxSpreadSheetEntireSheetArea();
// Corners ordered, then clamped to the sheet.
void hxSpreadSheetNormalizeArea(const TRect& A, TRect& R);
TRect hxSpreadSheetNormalizedArea(const TRect& A);
// Corners ordered (Left <= Right, Top <= Bottom), not clamped.
TRect hxSpreadSheetOrderedArea(const TRect& A);
bool hxSpreadSheetIsValidArea(const TRect& A);
bool hxSpreadSheetIsSingleCellArea(const TRect& A);
bool hxSpreadSheetIsValidColumnIndex(int AIndex);
bool hxSpreadSheetIsValidRowIndex(int AIndex);
bool hxSpreadSheetIsValidCellIndex(int ARow, int AColumn);
bool hxSpreadSheetIsEntireColumn(const TRect& A);
bool hxSpreadSheetIsEntireRow(const TRect& A);
bool hxSpreadSheetIsEntireSheet(const TRect& A);
bool hxSpreadSheetIsEntireRowOrColumn(const TRect& A);
