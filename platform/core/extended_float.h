// Portable conversion between doubles and the 10-byte x87 extended precision layout (64-bit
// significand with an explicit integer bit, then a 15-bit exponent biased by 16383 and the sign),
// done with integer arithmetic only, whatever the compiler's long double is.
#pragma once

#include <array>
#include <cstdint>

using hxExtendedBytes = std::array<std::uint8_t, 10>;

// Exact: every double, NaN, infinity and denormal included, has an extended form. NaNs keep their
// sign and payload (the quiet bit included).
hxExtendedBytes hxDoubleToExtended(double value);

// Rounds to the nearest double, ties to even. Values beyond the double range become infinities,
// values below half the smallest denormal become (signed) zeros. Encodings the x87 itself does not
// produce read by their numeric value: pseudo-denormals (exponent 0 with the integer bit set) as if
// the exponent were 1, unnormals (integer bit clear, exponent not 0) as their plain significand times
// the power of two. An exponent of all ones is an infinity when the significand is exactly the
// integer bit and a NaN otherwise.
double hxExtendedToDouble(const hxExtendedBytes& bytes);
double hxExtendedToDouble(const std::uint8_t* bytes);
