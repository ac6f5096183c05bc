#include "platform/core/variant.h"

#include "platform/core/float_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

struct VariantArrayData {
  int FRowCount = 0;     // 2-D only
  int FColumnCount = 0;  // 2-D only
  std::vector<Variant> FItems;
};

namespace {

const char* KindName(VariantKind kind)
{
  switch (kind) {
    case vkEmpty: return "Empty";
    case vkNull: return "Null";
    case vkBoolean: return "Boolean";
    case vkInt32: return "Int32";
    case vkInt64: return "Int64";
    case vkDouble: return "Double";
    case vkCurrency: return "Currency";
    case vkDate: return "Date";
    case vkString: return "String";
    case vkArray: return "Array";
    case vkArray2D: return "Array2D";
  }
  return "?";
}

[[noreturn]] void RaiseConvert(const Variant& value, const char* target)
{
  if (value.IsString())
    throw EhxVariantError(QStringLiteral("Could not convert the text \"%1\" to %2")
                              .arg(value.StringValue(), QString::fromLatin1(target)));
  throw EhxVariantError(QStringLiteral("Could not convert a variant of type %1 to %2")
                            .arg(QString::fromLatin1(KindName(value.Kind())), QString::fromLatin1(target)));
}

[[noreturn]] void RaiseKind(VariantKind actual, const char* expected)
{
  throw EhxVariantError(QStringLiteral("Variant of type %1 accessed as %2")
                            .arg(QString::fromLatin1(KindName(actual)), QString::fromLatin1(expected)));
}

[[noreturn]] void RaiseCompare(const Variant& a, const Variant& b)
{
  throw EhxVariantError(QStringLiteral("Variants of type %1 and %2 cannot be compared")
                            .arg(QString::fromLatin1(KindName(a.Kind())), QString::fromLatin1(KindName(b.Kind()))));
}

QString TrimBlanks(const QString& text)
{
  qsizetype first = 0, last = text.size();
  while (first < last && text[first] == u' ')
    ++first;
  while (last > first && text[last - 1] == u' ')
    --last;
  return text.mid(first, last - first);
}

// An optional sign and decimal digits only, read exactly.
bool TryReadInteger(const QString& text, qint64& result)
{
  const QString trimmed = TrimBlanks(text);
  std::string ascii;
  qsizetype i = 0;
  if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-')) {
    if (trimmed[i] == u'-')
      ascii += '-';
    ++i;
  }
  if (i == trimmed.size())
    return false;
  for (; i < trimmed.size(); ++i) {
    if (trimmed[i] < u'0' || trimmed[i] > u'9')
      return false;
    ascii += char(trimmed[i].unicode());
  }
  const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  return ec == std::errc() && ptr == ascii.data() + ascii.size();
}

// Rounds to the nearest integer, halves to even; false for NaN, infinities and out-of-range values.
bool TryRoundToInt64(double value, qint64& result)
{
  if (!std::isfinite(value))
    return false;
  const double rounded = std::nearbyint(value);
  if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
    return false;
  result = static_cast<qint64>(rounded);
  return true;
}

qint64 RoundCurrencyToInt64(Currency value)
{
  const qint64 raw = value.Raw();
  qint64 quotient = raw / Currency::Scale;
  const qint64 remainder = raw % Currency::Scale;
  const qint64 half = Currency::Scale / 2;
  const qint64 magnitude = remainder < 0 ? -remainder : remainder;
  if (magnitude > half || (magnitude == half && (quotient % 2) != 0))
    quotient += raw < 0 ? -1 : 1;
  return quotient;
}

bool IsValidDate(double value)
{
  return value >= MinDateTime && value <= MaxDateTime;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and access

Variant::Variant(unsigned int value)
{
  if (value <= unsigned(std::numeric_limits<qint32>::max()))
    FData = qint32(value);
  else
    FData = qint64(value);
}

Variant Variant::Null()
{
  Variant v;
  v.FData = NullTag();
  return v;
}

Variant Variant::FromDate(TDateTime value)
{
  Variant v;
  v.FData = DateTag{value};
  return v;
}

Variant Variant::FromInt64(qint64 value)
{
  Variant v;
  v.FData = value;
  return v;
}

Variant Variant::Array(int count)
{
  if (count < 0)
    throw EhxVariantError(QStringLiteral("Invalid variant array size %1").arg(count));
  auto data = std::make_shared<VariantArrayData>();
  data->FItems.resize(size_t(count));
  Variant v;
  v.FData = Array1DTag{std::move(data)};
  return v;
}

Variant Variant::Array(std::vector<Variant> items)
{
  auto data = std::make_shared<VariantArrayData>();
  data->FItems = std::move(items);
  Variant v;
  v.FData = Array1DTag{std::move(data)};
  return v;
}

Variant Variant::Array2D(int rowCount, int columnCount)
{
  if (rowCount < 0 || columnCount < 0 || (columnCount > 0 && rowCount > std::numeric_limits<int>::max() / columnCount))
    throw EhxVariantError(QStringLiteral("Invalid variant array size %1 x %2").arg(rowCount).arg(columnCount));
  auto data = std::make_shared<VariantArrayData>();
  data->FRowCount = rowCount;
  data->FColumnCount = columnCount;
  data->FItems.resize(size_t(rowCount) * size_t(columnCount));
  Variant v;
  v.FData = Array2DTag{std::move(data)};
  return v;
}

bool Variant::BooleanValue() const
{
  if (Kind() != vkBoolean)
    RaiseKind(Kind(), "Boolean");
  return std::get<bool>(FData);
}

qint32 Variant::Int32Value() const
{
  if (Kind() != vkInt32)
    RaiseKind(Kind(), "Int32");
  return std::get<qint32>(FData);
}

qint64 Variant::Int64Value() const
{
  if (Kind() == vkInt32)
    return std::get<qint32>(FData);
  if (Kind() != vkInt64)
    RaiseKind(Kind(), "Int64");
  return std::get<qint64>(FData);
}

double Variant::DoubleValue() const
{
  if (Kind() != vkDouble)
    RaiseKind(Kind(), "Double");
  return std::get<double>(FData);
}

Currency Variant::CurrencyValue() const
{
  if (Kind() != vkCurrency)
    RaiseKind(Kind(), "Currency");
  return std::get<Currency>(FData);
}

TDateTime Variant::DateValue() const
{
  if (Kind() != vkDate)
    RaiseKind(Kind(), "Date");
  return std::get<DateTag>(FData).FValue;
}

const QString& Variant::StringValue() const
{
  if (Kind() != vkString)
    RaiseKind(Kind(), "String");
  return std::get<QString>(FData);
}

const VariantArrayData& Variant::ConstArray(VariantKind kind) const
{
  if (Kind() != kind)
    RaiseKind(Kind(), KindName(kind));
  return kind == vkArray ? *std::get<Array1DTag>(FData).FData : *std::get<Array2DTag>(FData).FData;
}

VariantArrayData& Variant::MutableArray(VariantKind kind)
{
  if (Kind() != kind)
    RaiseKind(Kind(), KindName(kind));
  std::shared_ptr<VariantArrayData>& data =
      kind == vkArray ? std::get<Array1DTag>(FData).FData : std::get<Array2DTag>(FData).FData;
  if (data.use_count() > 1)
    data = std::make_shared<VariantArrayData>(*data);  // copy on write
  return *data;
}

int Variant::Count() const
{
  if (Kind() == vkArray2D)
    return int(ConstArray(vkArray2D).FItems.size());
  return int(ConstArray(vkArray).FItems.size());
}

int Variant::RowCount() const
{
  return ConstArray(vkArray2D).FRowCount;
}

int Variant::ColumnCount() const
{
  return ConstArray(vkArray2D).FColumnCount;
}

namespace {

[[noreturn]] void RaiseIndex()
{
  throw EhxVariantError(QStringLiteral("Variant array index out of bounds"));
}

}  // namespace

const Variant& Variant::Item(int index) const
{
  const VariantArrayData& data = ConstArray(vkArray);
  if (index < 0 || size_t(index) >= data.FItems.size())
    RaiseIndex();
  return data.FItems[size_t(index)];
}

void Variant::SetItem(int index, const Variant& value)
{
  if (index < 0 || index >= Count())
    RaiseIndex();
  const Variant copy = value;  // value may be an element of this very array
  MutableArray(vkArray).FItems[size_t(index)] = copy;
}

const Variant& Variant::Item(int row, int column) const
{
  const VariantArrayData& data = ConstArray(vkArray2D);
  if (row < 0 || row >= data.FRowCount || column < 0 || column >= data.FColumnCount)
    RaiseIndex();
  return data.FItems[size_t(row) * size_t(data.FColumnCount) + size_t(column)];
}

void Variant::SetItem(int row, int column, const Variant& value)
{
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
    RaiseIndex();
  const Variant copy = value;
  VariantArrayData& data = MutableArray(vkArray2D);
  data.FItems[size_t(row) * size_t(data.FColumnCount) + size_t(column)] = copy;
}

bool operator==(const Variant& a, const Variant& b)
{
  if (a.Kind() != b.Kind())
    return false;
  switch (a.Kind()) {
    case vkEmpty:
    case vkNull: return true;
    case vkBoolean: return a.BooleanValue() == b.BooleanValue();
    case vkInt32:
    case vkInt64: return a.Int64Value() == b.Int64Value();
    case vkDouble: return a.DoubleValue() == b.DoubleValue();
    case vkCurrency: return a.CurrencyValue() == b.CurrencyValue();
    case vkDate: return a.DateValue() == b.DateValue();
    case vkString: return a.StringValue() == b.StringValue();
    case vkArray:
    case vkArray2D: {
      const VariantArrayData& x = a.ConstArray(a.Kind());
      const VariantArrayData& y = b.ConstArray(b.Kind());
      return &x == &y || (x.FRowCount == y.FRowCount && x.FColumnCount == y.FColumnCount && x.FItems == y.FItems);
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Conversions

bool Variant::TryToDouble(const FormatSettings& settings, double& result) const
{
  switch (Kind()) {
    case vkEmpty: result = 0; return true;
    case vkBoolean: result = BooleanValue() ? 1 : 0; return true;
    case vkInt32:
    case vkInt64: result = double(Int64Value()); return true;
    case vkDouble: result = DoubleValue(); return true;
    case vkCurrency: result = CurrencyValue().ToDouble(); return true;
    case vkDate: result = DateValue(); return true;
    case vkString: return hxTryStrToFloat(StringValue(), settings, result);
    default: return false;
  }
}

double Variant::ToDouble(const FormatSettings& settings) const
{
  double result = 0;
  if (!TryToDouble(settings, result))
    RaiseConvert(*this, "Double");
  return result;
}

namespace {
// The default settings the overloads without settings convert by: made once, not per call.
const FormatSettings& DefaultVariantSettings()
{
  static const FormatSettings settings;
  return settings;
}
}  // namespace

double Variant::ToDouble() const
{
  // A double needs no settings (formulas read numbers this way for every value they touch).
  if (Kind() == vkDouble) return DoubleValue();
  return ToDouble(DefaultVariantSettings());
}

qint64 Variant::ToInt64(const FormatSettings& settings) const
{
  qint64 result = 0;
  switch (Kind()) {
    case vkEmpty: return 0;
    case vkBoolean: return BooleanValue() ? 1 : 0;
    case vkInt32:
    case vkInt64: return Int64Value();
    case vkCurrency: return RoundCurrencyToInt64(CurrencyValue());
    case vkDouble:
    case vkDate:
      if (TryRoundToInt64(Kind() == vkDouble ? DoubleValue() : DateValue(), result))
        return result;
      break;
    case vkString: {
      if (TryReadInteger(StringValue(), result))
        return result;
      double number;
      if (hxTryStrToFloat(StringValue(), settings, number) && TryRoundToInt64(number, result))
        return result;
      break;
    }
    default: break;
  }
  RaiseConvert(*this, "Int64");
}

qint64 Variant::ToInt64() const
{
  return ToInt64(DefaultVariantSettings());
}

qint32 Variant::ToInt32(const FormatSettings& settings) const
{
  const qint64 value = ToInt64(settings);
  if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
    RaiseConvert(*this, "Int32");
  return qint32(value);
}

qint32 Variant::ToInt32() const
{
  return ToInt32(DefaultVariantSettings());
}

Currency Variant::ToCurrency(const FormatSettings& settings) const
{
  Currency result;
  switch (Kind()) {
    case vkEmpty: return Currency();
    case vkBoolean: return Currency::FromRaw(BooleanValue() ? Currency::Scale : 0);
    case vkInt32:
    case vkInt64: {
      const qint64 value = Int64Value();
      if (value <= Currency::MaxUnits && value >= -Currency::MaxUnits - 1)
        return Currency::FromRaw(value * Currency::Scale);
      break;
    }
    case vkCurrency: return CurrencyValue();
    case vkDouble:
    case vkDate:
    case vkString: {
      double number;
      if (TryToDouble(settings, number) && Currency::TryFromDouble(number, result))
        return result;
      break;
    }
    default: break;
  }
  RaiseConvert(*this, "Currency");
}

Currency Variant::ToCurrency() const
{
  return ToCurrency(DefaultVariantSettings());
}

bool Variant::ToBoolean(const FormatSettings& settings) const
{
  switch (Kind()) {
    case vkEmpty: return false;
    case vkBoolean: return BooleanValue();
    case vkInt32:
    case vkInt64: return Int64Value() != 0;
    case vkDouble: return DoubleValue() != 0;
    case vkCurrency: return CurrencyValue().Raw() != 0;
    case vkDate: return DateValue() != 0;
    case vkString: {
      const QString text = TrimBlanks(StringValue());
      if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
      if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
      double number;
      if (hxTryStrToFloat(text, settings, number))
        return number != 0;
      break;
    }
    default: break;
  }
  RaiseConvert(*this, "Boolean");
}

bool Variant::ToBoolean() const
{
  return ToBoolean(DefaultVariantSettings());
}

TDateTime Variant::ToDate(const FormatSettings& settings) const
{
  if (Kind() == vkDate)
    return DateValue();
  double number;
  if (Kind() != vkNull && TryToDouble(settings, number) && IsValidDate(number))
    return number;
  RaiseConvert(*this, "Date");
}

TDateTime Variant::ToDate() const
{
  return ToDate(DefaultVariantSettings());
}

QString Variant::ToString(const FormatSettings& settings) const
{
  switch (Kind()) {
    case vkEmpty:
    case vkNull: return QString();
    case vkBoolean: return BooleanValue() ? QStringLiteral("True") : QStringLiteral("False");
    case vkInt32:
    case vkInt64: return QString::number(Int64Value());
    case vkDouble: return hxFloatToStr(DoubleValue(), settings);
    case vkCurrency: return CurrencyValue().ToString(settings);
    case vkDate: {
      const QString text = hxDateTimeToStr(DateValue(), settings);
      return text.isEmpty() ? hxFloatToStr(DateValue(), settings) : text;
    }
    case vkString: return StringValue();
    default: break;
  }
  RaiseConvert(*this, "String");
}

QString Variant::ToString() const
{
  return ToString(DefaultVariantSettings());
}

// ---------------------------------------------------------------------------------------------
// Comparison

namespace {

template <typename T>
VariantRelation Relate(const T& a, const T& b)
{
  return a < b ? vrLessThan : (b < a ? vrGreaterThan : vrEqual);
}

// Both are numbers or dates.
VariantRelation CompareNumbers(const Variant& a, const Variant& b)
{
  if (a.IsInteger() && b.IsInteger())
    return Relate(a.Int64Value(), b.Int64Value());
  if ((a.IsInteger() || a.IsCurrency()) && (b.IsInteger() || b.IsCurrency())) {
    const auto scaled = [](const Variant& v) {
      return v.IsCurrency() ? __int128(v.CurrencyValue().Raw()) : __int128(v.Int64Value()) * Currency::Scale;
    };
    return Relate(scaled(a), scaled(b));
  }
  const auto extended = [](const Variant& v) -> long double {
    switch (v.Kind()) {
      case vkInt32:
      case vkInt64: return static_cast<long double>(v.Int64Value());
      case vkCurrency: return static_cast<long double>(v.CurrencyValue().Raw()) / Currency::Scale;
      case vkDouble: return v.DoubleValue();
      default: return v.DateValue();
    }
  };
  const long double x = extended(a), y = extended(b);
  if (std::isnan(x) || std::isnan(y))
    RaiseCompare(a, b);
  return Relate(x, y);
}

bool IsNumberOrDate(const Variant& v)
{
  return v.IsNumber() || v.IsDate();
}

}  // namespace

VariantRelation VarCompareValue(const Variant& a, const Variant& b, const FormatSettings& settings)
{
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull())
      return vrEqual;
    RaiseCompare(a, b);
  }
  if (a.IsArray() || b.IsArray())
    RaiseCompare(a, b);
  if (a.IsEmpty() && b.IsEmpty())
    return vrEqual;
  if (a.IsEmpty())
    return VarCompareValue(b.IsString() ? Variant(QString()) : Variant(0), b, settings);
  if (b.IsEmpty())
    return VarCompareValue(a, a.IsString() ? Variant(QString()) : Variant(0), settings);

  if (a.IsBoolean() || b.IsBoolean()) {
    if (a.IsBoolean() && b.IsBoolean())
      return Relate(int(a.BooleanValue()), int(b.BooleanValue()));
    return a.IsBoolean() ? vrGreaterThan : vrLessThan;
  }
  if (a.IsString() && b.IsString()) {
    const int c = QString::localeAwareCompare(a.StringValue(), b.StringValue());
    return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
  }
  if (a.IsString() || b.IsString()) {
    const Variant& text = a.IsString() ? a : b;
    double number;
    if (!hxTryStrToFloat(text.StringValue(), settings, number))
      RaiseCompare(a, b);
    return a.IsString() ? CompareNumbers(Variant(number), b) : CompareNumbers(a, Variant(number));
  }
  if (IsNumberOrDate(a) && IsNumberOrDate(b))
    return CompareNumbers(a, b);
  RaiseCompare(a, b);
}

VariantRelation VarCompareValue(const Variant& a, const Variant& b)
{
  return VarCompareValue(a, b, DefaultVariantSettings());
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

namespace {

struct Operand {
  enum Class { Integer, Money, Date, Float } FClass = Integer;
  bool FSmall = true;  // an integer of 32-bit kind (Int32, Boolean, Empty)
  qint64 FInteger = 0;
  Currency FMoney;
  double FFloat = 0;   // the value as a double, for every class
};

Operand ReadOperand(const Variant& v, const FormatSettings& settings)
{
  Operand op;
  switch (v.Kind()) {
    case vkEmpty: break;
    case vkBoolean: op.FInteger = v.BooleanValue() ? 1 : 0; break;
    case vkInt32: op.FInteger = v.Int32Value(); break;
    case vkInt64: op.FInteger = v.Int64Value(); op.FSmall = false; break;
    case vkCurrency: op.FClass = Operand::Money; op.FMoney = v.CurrencyValue(); op.FFloat = op.FMoney.ToDouble(); return op;
    case vkDate: op.FClass = Operand::Date; op.FFloat = v.DateValue(); return op;
    case vkDouble: op.FClass = Operand::Float; op.FFloat = v.DoubleValue(); return op;
    case vkString: op.FClass = Operand::Float; op.FFloat = v.ToDouble(settings); return op;
    default: RaiseConvert(v, "a number");
  }
  op.FFloat = double(op.FInteger);
  return op;
}

Variant IntegerResult(qint64 value, bool small)
{
  if (small && value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
    return Variant(int(value));
  return Variant::FromInt64(value);
}

bool ToMoneyRaw(const Operand& op, __int128& raw)
{
  if (op.FClass == Operand::Money)
    raw = op.FMoney.Raw();
  else if (op.FClass == Operand::Integer)
    raw = __int128(op.FInteger) * Currency::Scale;
  else
    return false;
  return true;
}

Variant AddOrSubtract(const Variant& a, const Variant& b, const FormatSettings& settings, bool subtract)
{
  if (a.IsNull() || b.IsNull())
    return Variant::Null();
  const Operand x = ReadOperand(a, settings);
  const Operand y = ReadOperand(b, settings);
  const double floatResult = subtract ? x.FFloat - y.FFloat : x.FFloat + y.FFloat;
  if (x.FClass == Operand::Integer && y.FClass == Operand::Integer) {
    qint64 r;
    const bool overflow = subtract ? __builtin_sub_overflow(x.FInteger, y.FInteger, &r)
                                   : __builtin_add_overflow(x.FInteger, y.FInteger, &r);
    if (!overflow)
      return IntegerResult(r, x.FSmall && y.FSmall);
    return Variant(floatResult);
  }
  __int128 rx, ry;
  if ((x.FClass == Operand::Money || y.FClass == Operand::Money) && ToMoneyRaw(x, rx) && ToMoneyRaw(y, ry)) {
    const __int128 r = subtract ? rx - ry : rx + ry;
    if (r >= std::numeric_limits<qint64>::min() && r <= std::numeric_limits<qint64>::max())
      return Variant(Currency::FromRaw(qint64(r)));
    return Variant(floatResult);
  }
  const bool xDate = x.FClass == Operand::Date, yDate = y.FClass == Operand::Date;
  if ((xDate && !yDate) || (!subtract && yDate && !xDate))
    return Variant::FromDate(floatResult);
  return Variant(floatResult);
}

}  // namespace

Variant VarAdd(const Variant& a, const Variant& b, const FormatSettings& settings)
{
  return AddOrSubtract(a, b, settings, false);
}

Variant VarSubtract(const Variant& a, const Variant& b, const FormatSettings& settings)
{
  return AddOrSubtract(a, b, settings, true);
}

Variant VarMultiply(const Variant& a, const Variant& b, const FormatSettings& settings)
{
  if (a.IsNull() || b.IsNull())
    return Variant::Null();
  const Operand x = ReadOperand(a, settings);
  const Operand y = ReadOperand(b, settings);
  if (x.FClass == Operand::Integer && y.FClass == Operand::Integer) {
    qint64 r;
    if (!__builtin_mul_overflow(x.FInteger, y.FInteger, &r))
      return IntegerResult(r, x.FSmall && y.FSmall);
  }
  return Variant(x.FFloat * y.FFloat);
}

Variant VarDivide(const Variant& a, const Variant& b, const FormatSettings& settings)
{
  if (a.IsNull() || b.IsNull())
    return Variant::Null();
  const Operand x = ReadOperand(a, settings);
  const Operand y = ReadOperand(b, settings);
  if (y.FFloat == 0)
    throw EhxVariantError(QStringLiteral("Division by zero"));
  return Variant(x.FFloat / y.FFloat);
}

Variant VarNegate(const Variant& a, const FormatSettings& settings)
{
  switch (a.Kind()) {
    case vkNull: return Variant::Null();
    case vkEmpty: return Variant(0);
    case vkBoolean: return Variant(a.BooleanValue() ? -1 : 0);
    case vkInt32:
    case vkInt64: {
      const qint64 value = a.Int64Value();
      if (value == std::numeric_limits<qint64>::min())
        return Variant(-double(value));
      return IntegerResult(-value, a.Kind() == vkInt32);
    }
    case vkCurrency:
      if (a.CurrencyValue().Raw() == std::numeric_limits<qint64>::min())
        return Variant(-a.CurrencyValue().ToDouble());
      return Variant(-a.CurrencyValue());
    case vkDate: return Variant::FromDate(-a.DateValue());
    default: return Variant(-a.ToDouble(settings));
  }
}
