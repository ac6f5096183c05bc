// Stands in for the Windows MulDiv: a * b / c with a 64-bit intermediate, rounded half away from
// zero; the engine relies on -1 for a zero divisor and for a result outside the 32-bit range.
#pragma once

#include <cstdint>

inline constexpr int MulDiv(int a, int b, int c)
{
  if (c == 0)
    return -1;
  const std::int64_t product = std::int64_t(a) * b;
  const bool negative = (product < 0) != (c < 0);
  const std::uint64_t num = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
  const std::uint64_t den = c < 0 ? std::uint64_t(-std::int64_t(c)) : std::uint64_t(c);
  const std::uint64_t quotient = (num + den / 2) / den;  // ties away from zero
  if (quotient > (negative ? std::uint64_t(INT32_MAX) + 1 : std::uint64_t(INT32_MAX)))
    return -1;
  return negative ? int(-std::int64_t(quotient)) : int(quotient);
}
