// A set of values of a plain enumeration (the class library's "set of" types), stored as bits.
// Enumeration values must lie in 0..63.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

// Keeps a set of enumeration values in one 64-bit word, where value n is bit n, so membership
// tests, unions, differences and intersections are single mask operations and a set copies as
// cheaply as an integer.
template <class E>
class FlagSet {
  static_assert(std::is_enum_v<E>);

public:
  constexpr FlagSet() noexcept = default;
  // Not explicit, so a lone value converts to a one-element set wherever a set is expected, as in
  // s + e.
  constexpr FlagSet(E e) noexcept : FBits(Bit(e)) {}
  constexpr FlagSet(std::initializer_list<E> items) noexcept {
    for (E e : items) FBits |= Bit(e);
  }
  // Takes the word as it is: bits that match no enumerator are kept and count in Empty and ==.
  static constexpr FlagSet FromBits(std::uint64_t bits) noexcept { FlagSet s; s.FBits = bits; return s; }

  constexpr std::uint64_t Bits() const noexcept { return FBits; }
  constexpr bool Contains(E e) const noexcept { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr bool Intersects(FlagSet other) const noexcept { return (FBits & other.FBits) != 0; }
  // True for an empty other, whereas Intersects is then false.
  constexpr bool ContainsAll(FlagSet other) const noexcept { return (FBits & other.FBits) == other.FBits; }

  constexpr FlagSet& Include(E e) noexcept { FBits |= Bit(e); return *this; }
  constexpr FlagSet& Exclude(E e) noexcept { FBits &= ~Bit(e); return *this; }
  constexpr FlagSet& operator+=(FlagSet o) noexcept { FBits |= o.FBits; return *this; }
  constexpr FlagSet& operator-=(FlagSet o) noexcept { FBits &= ~o.FBits; return *this; }
  constexpr FlagSet& operator*=(FlagSet o) noexcept { FBits &= o.FBits; return *this; }

  friend constexpr FlagSet operator+(FlagSet a, FlagSet b) noexcept { return a += b; }
  friend constexpr FlagSet operator-(FlagSet a, FlagSet b) noexcept { return a -= b; }
  friend constexpr FlagSet operator*(FlagSet a, FlagSet b) noexcept { return a *= b; }
  friend constexpr bool operator==(FlagSet a, FlagSet b) noexcept { return a.FBits == b.FBits; }

private:
  // The one must be 64 bits wide before the shift, or values from 32 up would overflow an int;
  // value 3 gives 8, and a value outside 0..63 is undefined behaviour.
  static constexpr std::uint64_t Bit(E e) noexcept { return std::uint64_t(1) << static_cast<unsigned>(e); }
  std::uint64_t FBits = 0;
};
