// Stands in for the class library's Currency type: a signed 64-bit integer counting ten-thousandths;
// the engine relies on exact addition and subtraction, banker's rounding from floating point and
// range errors raised as EhxConvertError.
#pragma once

#include "platform/core/hx_exception.h"

#include <QString>
#include <QtGlobal>
#include <compare>

struct FormatSettings;

class Currency {
public:
  static constexpr qint64 Scale = 10000;
  // Whole units that fit: the stored value spans -922337203685477.5808 .. 922337203685477.5807.
  static constexpr qint64 MaxUnits = 922337203685477LL;

  constexpr Currency() = default;

  // The stored ten-thousandths as they are.
  static constexpr Currency FromRaw(qint64 raw) { Currency c; c.FValue = raw; return c; }
  // Whole units; raises EhxConvertError outside the range.
  static Currency FromInt64(qint64 units);
  // Rounds value * 10000 to the nearest integer, halves to even (0.03125 -> 0.0312, 0.09375 ->
  // 0.0938), computed in extended precision; raises EhxConvertError for NaN, infinities and
  // values outside the range.
  static Currency FromDouble(double value);
  static bool TryFromDouble(double value, Currency& result);

  constexpr qint64 Raw() const { return FValue; }
  double ToDouble() const;
  // Up to four decimals, trailing zeros dropped, no thousand separators: "1234.5", "-0.0001", "5".
  // The decimal separator is the settings' one ("." without settings).
  QString ToString() const;
  QString ToString(const FormatSettings& settings) const;

  // Exact; raise EhxConvertError on overflow.
  Currency operator+(Currency other) const;
  Currency operator-(Currency other) const;
  Currency operator-() const;
  Currency& operator+=(Currency other) { return *this = *this + other; }
  Currency& operator-=(Currency other) { return *this = *this - other; }

  constexpr auto operator<=>(const Currency&) const = default;
  constexpr bool operator==(const Currency&) const = default;

private:
  qint64 FValue = 0;
};
