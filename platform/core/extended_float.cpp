#include "platform/core/extended_float.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint64_t IntegerBit = std::uint64_t(1) << 63;
constexpr std::uint64_t FractionMask52 = (std::uint64_t(1) << 52) - 1;
constexpr int ExtendedBias = 16383;
constexpr int DoubleBias = 1023;

hxExtendedBytes Pack(bool negative, int exponent, std::uint64_t significand)
{
  hxExtendedBytes out{};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(significand >> (8 * i));
  const std::uint16_t top = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent & 0x7FFF));
  out[8] = static_cast<std::uint8_t>(top);
  out[9] = static_cast<std::uint8_t>(top >> 8);
  return out;
}

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

}  // namespace

hxExtendedBytes hxDoubleToExtended(double value)
{
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & FractionMask52;

  if (exponent == 0x7FF)  // infinity (fraction 0) or NaN (payload kept)
    return Pack(negative, 0x7FFF, IntegerBit | (fraction << 11));
  if (exponent == 0) {
    if (fraction == 0) return Pack(negative, 0, 0);
    // A denormal double is a normal extended: move the highest set bit up to the integer bit.
    const int highest = 63 - std::countl_zero(fraction);  // 0..51
    return Pack(negative, ExtendedBias - 1074 + highest, fraction << (63 - highest));
  }
  return Pack(negative, exponent - DoubleBias + ExtendedBias, IntegerBit | (fraction << 11));
}

double hxExtendedToDouble(const hxExtendedBytes& bytes) { return hxExtendedToDouble(bytes.data()); }

double hxExtendedToDouble(const std::uint8_t* bytes)
{
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[i];
  const unsigned top = bytes[8] | (unsigned(bytes[9]) << 8);
  const std::uint64_t sign = std::uint64_t(top >> 15) << 63;
  const int exponent = static_cast<int>(top & 0x7FFF);

  if (exponent == 0x7FFF) {
    if (significand == IntegerBit) return FromBits(sign | (std::uint64_t(0x7FF) << 52));
    std::uint64_t payload = (significand >> 11) & FractionMask52;
    if (payload == 0) payload = std::uint64_t(1) << 51;  // keep it a NaN
    return FromBits(sign | (std::uint64_t(0x7FF) << 52) | payload);
  }
  if (significand == 0) return FromBits(sign);

  // value = significand * 2^(e - 16383 - 63), with exponent 0 standing for 1 as for denormals.
  const int effective = exponent == 0 ? 1 : exponent;
  const int shiftUp = std::countl_zero(significand);
  significand <<= shiftUp;                                       // integer bit now set
  const int biased = effective - ExtendedBias - shiftUp + DoubleBias;  // of 1.fff * 2^(biased - 1023)

  if (biased >= 0x7FF) return FromBits(sign | (std::uint64_t(0x7FF) << 52));
  if (biased >= 1) {
    std::uint64_t mantissa = significand >> 11;  // 53 bits with the integer bit
    const std::uint64_t rest = significand & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (mantissa & 1))) ++mantissa;
    int e = biased;
    if (mantissa >> 53) { mantissa >>= 1; ++e; }
    if (e >= 0x7FF) return FromBits(sign | (std::uint64_t(0x7FF) << 52));
    return FromBits(sign | (std::uint64_t(e) << 52) | (mantissa & FractionMask52));
  }

  // Denormal double: the significand is shifted right by 11 plus the missing exponent range.
  const int shift = 11 + (1 - biased);
  if (shift > 64) return FromBits(sign);
  std::uint64_t mantissa, rest, half;
  if (shift == 64) {
    mantissa = 0;
    rest = significand;
    half = IntegerBit;
  } else {
    mantissa = significand >> shift;
    rest = significand & ((std::uint64_t(1) << shift) - 1);
    half = std::uint64_t(1) << (shift - 1);
  }
  if (rest > half || (rest == half && (mantissa & 1))) ++mantissa;
  // A carry into bit 52 makes the smallest normal, whose exponent field is exactly that bit.
  return FromBits(sign | mantissa);
}
