/*
 * Checks the conversion between double and the ten-byte extended format, which stores a 64-bit
 * significand with a visible integer bit, then the sign and a 15-bit exponent. Widening is exact,
 * so those vectors are run in both directions; narrowing loses bits and is tested for rounding and
 * range. Expected bytes are written as hex text, which the helpers convert, and doubles are
 * compared by their bits.
 */
#include "platform/core/extended_float.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Lower-case pairs divided by spaces, the same form as the vectors, because the two are compared
// as text.
QByteArray Hex(const hxExtendedBytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), 10).toHex(' '); }

hxExtendedBytes FromHex(const char* hex)
{
  // The spaces between the pairs are skipped. The loop below reads ten bytes, so the text must
  // hold at least ten pairs.
  const QByteArray raw = QByteArray::fromHex(hex);
  hxExtendedBytes b{};
  for (int i = 0; i < 10; ++i) b[i] = static_cast<std::uint8_t>(raw[i]);
  return b;
}

// Comparing bits tells -0.0 from 0.0, which compare equal, and lets a NaN match itself, which ==
// never does.
std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

struct ExactCase {
  double value;
  const char* bytes;  // little-endian, significand first
};

// Doubles convert exactly, so both directions must give these bytes and values back.
TEST(ExtendedFloat, ExactVectorsBothWays)
{
  const double minDenormal = std::numeric_limits<double>::denorm_min();
  // Even the smallest denormal double gets a set integer bit here, because the extended exponent
  // reaches far lower: 2^-1074 is stored with exponent 16383 - 1074 = 0x3bcd.
  const ExactCase cases[] = {
      {1.0, "00 00 00 00 00 00 00 80 ff 3f"},
      {-2.5, "00 00 00 00 00 00 00 a0 00 c0"},
      {0.1, "00 d0 cc cc cc cc cc cc fb 3f"},
      {std::numeric_limits<double>::max(), "00 f8 ff ff ff ff ff ff fe 43"},
      {std::numeric_limits<double>::min(), "00 00 00 00 00 00 00 80 01 3c"},
      {minDenormal, "00 00 00 00 00 00 00 80 cd 3b"},
      {minDenormal * 3, "00 00 00 00 00 00 00 c0 ce 3b"},
      {0.0, "00 00 00 00 00 00 00 00 00 00"},
      {-0.0, "00 00 00 00 00 00 00 00 00 80"},
      {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 ff 7f"},
      {-std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 ff ff"},
      {12345678.0, "00 00 00 00 00 4e 61 bc 16 40"},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Hex(hxDoubleToExtended(c.value)), QByteArray(c.bytes));
    EXPECT_EQ(Bits(hxExtendedToDouble(FromHex(c.bytes))), Bits(c.value));
  }
}

TEST(ExtendedFloat, NaNsKeepSignAndPayload)
{
  const double quiet = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Hex(hxDoubleToExtended(quiet)), QByteArray("00 00 00 00 00 00 00 c0 ff 7f"));
  const double payload = std::bit_cast<double>(std::uint64_t(0xFFF8000000000123));
  const hxExtendedBytes e = hxDoubleToExtended(payload);
  EXPECT_EQ(Bits(hxExtendedToDouble(e)), Bits(payload));
  // Any other significand under an all-ones exponent is a NaN, also without the integer bit.
  EXPECT_TRUE(std::isnan(hxExtendedToDouble(FromHex("01 00 00 00 00 00 00 80 ff 7f"))));
  EXPECT_TRUE(std::isnan(hxExtendedToDouble(FromHex("00 00 00 00 00 00 00 00 ff 7f"))));
}

struct NarrowCase {
  const char* name;
  const char* bytes;
  double expected;
};

// Extended values that are no doubles: round to nearest, ties to even; out of range saturates.
TEST(ExtendedFloat, NarrowingRoundsToNearestEven)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double minDenormal = std::numeric_limits<double>::denorm_min();
  // Narrowing drops the low 11 significand bits of a normal result, so 0x400 there is exactly half
  // a step. 1 + 2^-53 goes down to the even 1.0, while 0x401 goes up. The largest double is odd,
  // so a tie above it rounds up and overflows to infinity. Denormal results drop more bits, and a
  // carry may turn them into the smallest normal value.
  const NarrowCase cases[] = {
      {"true 0.1 rounds up", "cd cc cc cc cc cc cc cc fb 3f", 0.1},
      {"1 + 2^-53 tie to even (down)", "00 04 00 00 00 00 00 80 ff 3f", 1.0},
      {"1 + 3*2^-53 tie to even (up)", "00 0c 00 00 00 00 00 80 ff 3f", 1.0 + std::ldexp(1.0, -51)},
      {"just above the tie", "01 04 00 00 00 00 00 80 ff 3f", 1.0 + std::ldexp(1.0, -52)},
      {"largest below overflow", "ff fb ff ff ff ff ff ff fe 43", std::numeric_limits<double>::max()},
      {"tie above max overflows", "00 fc ff ff ff ff ff ff fe 43", inf},
      {"2^1024", "00 00 00 00 00 00 00 80 ff 43", inf},
      {"largest extended", "ff ff ff ff ff ff ff ff fe 7f", inf},
      {"negative out of range", "00 00 00 00 00 00 00 80 fe ff", -inf},
      {"2^-1075 ties to zero", "00 00 00 00 00 00 00 80 cc 3b", 0.0},
      {"1.5 * 2^-1075 rounds up", "00 00 00 00 00 00 00 c0 cc 3b", minDenormal},
      {"2^-1076 underflows", "00 00 00 00 00 00 00 80 cb 3b", 0.0},
      {"denormal carry into the smallest normal", "00 fc ff ff ff ff ff ff 00 3c", std::numeric_limits<double>::min()},
      {"pseudo-denormal", "00 00 00 00 00 00 00 80 00 00", 0.0},
      {"extended denormal", "01 00 00 00 00 00 00 00 00 00", 0.0},
      {"unnormal reads by value", "00 00 00 00 00 00 00 40 00 40", 1.0},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Bits(hxExtendedToDouble(FromHex(c.bytes))), Bits(c.expected));
  }
  // A negative value too small for a double must keep its sign when it becomes zero.
  EXPECT_EQ(Bits(hxExtendedToDouble(FromHex("00 00 00 00 00 00 00 80 00 80"))), Bits(-0.0));
}

}  // namespace
