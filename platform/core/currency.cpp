/*
 * Converts money amounts between whole units, doubles, text and a 64-bit count of ten-thousandths,
 * and adds and subtracts them. FromDouble is TryFromDouble with an exception in place of the false
 * result. The operators test for overflow before they build a result, and raise through
 * RaiseRange.
 */
#include "platform/core/currency.h"

#include "platform/core/format_settings.h"

#include <cmath>

namespace {

[[noreturn]] void RaiseRange()
{
  throw EhxConvertError(QStringLiteral("Currency value out of range"));
}

}  // namespace

Currency Currency::FromInt64(qint64 units)
{
  if (units > MaxUnits || units < -MaxUnits - 1)
    RaiseRange();
  return FromRaw(units * Scale);
}

bool Currency::TryFromDouble(double value, Currency& result)
{
  if (!std::isfinite(value))
    return false;
  // Extended precision keeps the product exact enough for the rounding to see true halves.
  const long double scaled = static_cast<long double>(value) * static_cast<long double>(Scale);
  const long double rounded = std::nearbyint(scaled);  // the default mode: to nearest, halves to even
  // The limits are tested before the cast, as converting a floating value outside qint64 is
  // undefined. On failure result keeps its old value.
  if (rounded < -9223372036854775808.0L || rounded > 9223372036854775807.0L)
    return false;
  result = FromRaw(static_cast<qint64>(rounded));
  return true;
}

Currency Currency::FromDouble(double value)
{
  Currency result;
  if (!TryFromDouble(value, result))
    RaiseRange();
  return result;
}

double Currency::ToDouble() const
{
  return static_cast<double>(static_cast<long double>(FValue) / static_cast<long double>(Scale));
}

QString Currency::ToString(const FormatSettings& settings) const
{
  const bool negative = FValue < 0;
  // Negating in unsigned arithmetic also covers the lowest value, whose magnitude
  // 9223372036854775808 does not fit a qint64.
  const quint64 magnitude = negative ? quint64(0) - quint64(FValue) : quint64(FValue);
  QString result = negative ? QStringLiteral("-") : QString();
  result += QString::number(magnitude / quint64(Scale));
  quint64 fraction = magnitude % quint64(Scale);
  if (fraction != 0) {
    // Padding keeps the place value: raw 10500 leaves 500, padded to 0500 and trimmed to 05, so
    // the text reads 1.05.
    QString digits = QString::number(fraction).rightJustified(4, u'0');
    while (digits.endsWith(u'0'))
      digits.chop(1);
    result += settings.DecimalSeparator;
    result += digits;
  }
  return result;
}

QString Currency::ToString() const
{
  return ToString(FormatSettings());
}

Currency Currency::operator+(Currency other) const
{
  qint64 sum;
  if (__builtin_add_overflow(FValue, other.FValue, &sum))
    RaiseRange();
  return FromRaw(sum);
}

Currency Currency::operator-(Currency other) const
{
  qint64 difference;
  if (__builtin_sub_overflow(FValue, other.FValue, &difference))
    RaiseRange();
  return FromRaw(difference);
}

Currency Currency::operator-() const
{
  // Subtracting from zero makes the lowest value, which has no positive counterpart, raise the
  // range error.
  return Currency() - *this;
}
