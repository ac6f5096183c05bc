// Stands in for the runtime's Variant: the one value type of cells, formula results and streams; the
// engine relies on its kinds, on the single conversion table and the single comparison below, and on
// failures raised as EhxVariantError.
#pragma once

#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/format_settings.h"
#include "platform/core/hx_exception.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <variant>
#include <vector>

// Raised by every Variant conversion, comparison or arithmetic that is impossible ("abc" to a
// number, an array to a number, Null against a number). It is a conversion error, so handlers of
// EhxConvertError see it too.
class EhxVariantError : public EhxConvertError {
public:
  using EhxConvertError::EhxConvertError;
};

enum VariantKind {
  vkEmpty,     // unassigned
  vkNull,      // explicitly no value
  vkBoolean,
  vkInt32,
  vkInt64,
  vkDouble,
  vkCurrency,
  vkDate,      // a TDateTime serial
  vkString,
  vkArray,     // one-dimensional, elements are Variants, indexes 0..Count-1
  vkArray2D    // two-dimensional, RowCount x ColumnCount Variants, row and column indexes from 0
};

// Result of VarCompareValue; the values are those of a three-way comparison.
enum VariantRelation { vrLessThan = -1, vrEqual = 0, vrGreaterThan = 1 };

struct VariantArrayData;

// A value of one of the kinds above.
//
// Arrays are shared between copies and copied on write: copying a Variant that holds an array is
// cheap, and SetItem on one copy never changes another.
//
// Conversion table (ToDouble, ToInt64/ToInt32, ToCurrency, ToBoolean, ToDate, ToString); "raise"
// means EhxVariantError:
//
//   kind      | number (double)        | Int64 / Int32            | Boolean           | date              | string
//   ----------+------------------------+--------------------------+-------------------+-------------------+---------------------------
//   Empty     | 0                      | 0                        | False             | 0                 | ""
//   Null      | raise                  | raise                    | raise             | raise             | ""
//   Boolean   | True 1, False 0        | 1 / 0                    | itself            | 1 / 0             | "True" / "False"
//   Int32/64  | the value              | the value (range check)  | value <> 0        | the value (range) | decimal digits, "-" sign
//   Double    | the value              | rounded half to even,    | value <> 0        | the value (range) | hxFloatToStr
//             |                        | range check, NaN raises  |                   |                   |
//   Currency  | the value              | rounded half to even     | value <> 0        | the value (range) | up to 4 decimals
//   Date      | the serial             | serial rounded half even | serial <> 0       | itself            | hxDateTimeToStr
//   String    | hxTryStrToFloat with   | an integer text exactly, | "True"/"False" in | a number text as  | itself
//             | the settings, else     | else as number, rounded; | any case, else a  | number (no date   |
//             | raise ("" raises)      | else raise               | number text <> 0; | text reading);    |
//             |                        |                          | else raise        | else raise        |
//   Array(2D) | raise                  | raise                    | raise             | raise             | raise
//
// - TRUE is the number 1 and FALSE 0 everywhere (conversion, arithmetic); never -1.
// - Strings are read with the given settings' decimal separator only: there is no fallback to "."
//   (in a locale with "," as the decimal separator "1.5" does not read), and no thousand
//   separators are accepted. Leading and trailing blanks are allowed. The overloads without
//   settings use a default FormatSettings ("." decimal separator, English texts).
// - "date (range)" means the result must lie within MinDateTime..MaxDateTime, else raise.
// - Int32 conversions raise when the Int64 result does not fit in 32 bits.
// - ToCurrency: Empty 0, Boolean 1/0, integers exactly, floating kinds via Currency::FromDouble,
//   Currency itself, strings read as numbers; Null and arrays raise; out of range raises.
//
// Checked accessors (BooleanValue(), Int32Value(), ...) give the stored value of exactly that kind
// and raise EhxVariantError for any other kind; they never convert.
class Variant {
public:
  Variant() = default;  // Empty
  Variant(bool value) : FData(value) {}
  Variant(int value) : FData(qint32(value)) {}
  Variant(long value) : FData(qint64(value)) {}        // Int64 (int64_t)
  Variant(long long value) : FData(qint64(value)) {}   // Int64 (qint64)
  Variant(unsigned int value);                          // Int32 when it fits, else Int64
  Variant(double value) : FData(value) {}
  Variant(Currency value) : FData(value) {}
  Variant(const QString& value) : FData(value) {}
  Variant(const char* utf8) : FData(QString::fromUtf8(utf8)) {}
  Variant(const char16_t* text) : FData(QString::fromUtf16(text)) {}

  static Variant Empty() { return Variant(); }
  static Variant Null();
  static Variant FromDate(TDateTime value);
  // Int64 kind even when the value would fit in 32 bits.
  static Variant FromInt64(qint64 value);
  // One-dimensional arrays: count Empty elements, or the given elements.
  static Variant Array(int count);
  static Variant Array(std::vector<Variant> items);
  // Two-dimensional array of rowCount x columnCount Empty elements (counts must be >= 0).
  static Variant Array2D(int rowCount, int columnCount);

  // --- Queries ---
  VariantKind Kind() const { return VariantKind(FData.index()); }
  bool IsEmpty() const { return Kind() == vkEmpty; }
  bool IsNull() const { return Kind() == vkNull; }
  bool IsEmptyOrNull() const { return Kind() <= vkNull; }
  bool IsBoolean() const { return Kind() == vkBoolean; }
  bool IsInteger() const { return Kind() == vkInt32 || Kind() == vkInt64; }   // Int32 or Int64
  bool IsFloat() const { return Kind() == vkDouble; }
  bool IsCurrency() const { return Kind() == vkCurrency; }
  bool IsDate() const { return Kind() == vkDate; }
  // Boolean, Int32, Int64, Double, Currency or Date (the cell value's "numeric" sense).
  bool IsNumeric() const { return Kind() >= vkBoolean && Kind() <= vkDate; }
  // Int32, Int64, Double or Currency: a plain number (no Boolean, no Date).
  bool IsNumber() const { return Kind() >= vkInt32 && Kind() <= vkCurrency; }
  bool IsString() const { return Kind() == vkString; }
  bool IsArray() const { return Kind() == vkArray || Kind() == vkArray2D; }  // either dimension
  bool IsArray1D() const { return Kind() == vkArray; }
  bool IsArray2D() const { return Kind() == vkArray2D; }

  // --- Checked accessors (exact kind, no conversion) ---
  bool BooleanValue() const;
  qint32 Int32Value() const;
  qint64 Int64Value() const;       // Int32 or Int64
  double DoubleValue() const;
  Currency CurrencyValue() const;
  TDateTime DateValue() const;
  const QString& StringValue() const;

  // --- Arrays (raise EhxVariantError when the kind or the index does not fit) ---
  int Count() const;               // 1-D: element count; 2-D: RowCount * ColumnCount
  int RowCount() const;            // 2-D only
  int ColumnCount() const;         // 2-D only
  const Variant& Item(int index) const;                 // 1-D
  void SetItem(int index, const Variant& value);        // 1-D
  const Variant& Item(int row, int column) const;       // 2-D
  void SetItem(int row, int column, const Variant& value);  // 2-D

  // --- Conversions (table above) ---
  double ToDouble() const;
  double ToDouble(const FormatSettings& settings) const;
  qint64 ToInt64() const;
  qint64 ToInt64(const FormatSettings& settings) const;
  qint32 ToInt32() const;
  qint32 ToInt32(const FormatSettings& settings) const;
  Currency ToCurrency() const;
  Currency ToCurrency(const FormatSettings& settings) const;
  bool ToBoolean() const;
  bool ToBoolean(const FormatSettings& settings) const;
  TDateTime ToDate() const;
  TDateTime ToDate(const FormatSettings& settings) const;
  QString ToString() const;
  QString ToString(const FormatSettings& settings) const;
  // Like ToDouble, answering false instead of raising.
  bool TryToDouble(const FormatSettings& settings, double& result) const;

  // Identity, not value comparison: same kind and same stored value (arrays element by element,
  // doubles by ==). Int32 1 and Double 1 differ here; use VarCompareValue for values.
  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

private:
  struct NullTag { bool operator==(const NullTag&) const = default; };
  struct DateTag { double FValue = 0; };
  struct Array1DTag { std::shared_ptr<VariantArrayData> FData; };
  struct Array2DTag { std::shared_ptr<VariantArrayData> FData; };

  VariantArrayData& MutableArray(VariantKind kind);
  const VariantArrayData& ConstArray(VariantKind kind) const;

  // The alternative order is the VariantKind order.
  std::variant<std::monostate, NullTag, bool, qint32, qint64, double, Currency, DateTag, QString, Array1DTag,
               Array2DTag>
      FData;
};

// The value comparison, raising EhxVariantError when the pair cannot be compared. String to
// number readings use the settings (a default FormatSettings in the two-argument form).
//
//   pair                         | rule
//   -----------------------------+---------------------------------------------------------------
//   Null, Null                   | equal
//   Null, anything else          | raise (also Null against Empty)
//   array, anything              | raise
//   Empty, Empty                 | equal
//   Empty, number/Date/Boolean   | Empty counts as the integer 0 (so Empty < any Boolean)
//   Empty, string                | Empty counts as "" (equal to "", less than any other string)
//   number/Date, number/Date     | numerically (Int32, Int64, Double, Currency, Date serial); NaN raises
//   Boolean, Boolean             | False < True
//   Boolean, number/Date         | the Boolean is greater (numbers < Booleans, so TRUE > 5)
//   Boolean, string              | the Boolean is greater (strings < Booleans)
//   string, string               | locale-aware, case-sensitive (QString::localeAwareCompare)
//   string, number/Date          | the string read as a number with the settings and compared
//                                | numerically; a string that does not read raises
VariantRelation VarCompareValue(const Variant& a, const Variant& b);
VariantRelation VarCompareValue(const Variant& a, const Variant& b, const FormatSettings& settings);

// Arithmetic on Variants. Operands convert as by ToDouble (Empty 0, TRUE 1, FALSE 0, strings read
// with the settings); a Null operand gives Null; arrays and unreadable strings raise
// EhxVariantError.
// Result kinds: integer operands (Int32, Int64, Boolean, Empty) stay integers while exact (Int32
// when both are Int32-sized and the result fits, else Int64, else Double); Currency with Currency
// or an integer gives Currency for + and - (Double when it leaves the Currency range); Date plus or
// minus a non-Date number gives a Date; Date minus Date a Double; everything else a Double.
// VarDivide always gives a Double and raises EhxVariantError for a zero divisor.
Variant VarAdd(const Variant& a, const Variant& b, const FormatSettings& settings = FormatSettings());
Variant VarSubtract(const Variant& a, const Variant& b, const FormatSettings& settings = FormatSettings());
Variant VarMultiply(const Variant& a, const Variant& b, const FormatSettings& settings = FormatSettings());
Variant VarDivide(const Variant& a, const Variant& b, const FormatSettings& settings = FormatSettings());
// Null stays Null; integers stay integers (Int64 / Double when the negation overflows), Currency
// and Date keep their kind, everything else converts to a Double.
Variant VarNegate(const Variant& a, const FormatSettings& settings = FormatSettings());
