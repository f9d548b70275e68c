// 128-bit unsigned integer helpers of the software unit and of PowerOf's
// steps: shifts that keep a sticky bit, rounding of a 128-bit significand to
// its upper 64 bits, and the upper half of a 128-by-128-bit product.
#pragma once

#include <bit>
#include <cstdint>

namespace bits128 {

// (__extension__: the 128-bit integer is a GCC and Clang type.)
__extension__ typedef unsigned __int128 Bits128;

inline constexpr std::uint64_t HalfWay = std::uint64_t{1} << 63;

constexpr Bits128 Joined(std::uint64_t high, std::uint64_t low) { return static_cast<Bits128>(high) << 64 | low; }

constexpr int LeadingZeros(Bits128 x) {
  auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
}

// x >> n with every bit shifted out folded into the lowest bit.
constexpr Bits128 ShiftRightSticky(Bits128 x, int n) {
  if (n <= 0) return x;
  if (n >= 128) return x != 0 ? 1 : 0;
  return (x >> n) | ((x << (128 - n)) != 0 ? 1 : 0);
}

// Rounds m >> 64 to nearest, ties to even, on the bits of m's low half.
constexpr std::uint64_t RoundedHigh(Bits128 m) {
  auto kept = static_cast<std::uint64_t>(m >> 64);
  auto rest = static_cast<std::uint64_t>(m);
  if (rest > HalfWay || (rest == HalfWay && (kept & 1) != 0)) ++kept;  // may wrap to 0
  return kept;
}

// a * b / 2^128 rounded down, or 1 less: the product of the two low halves
// is left out, and with it at most one carry.
constexpr Bits128 HighProduct(Bits128 a, Bits128 b) {
  auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  Bits128 p01 = static_cast<Bits128>(a0) * b1, p10 = static_cast<Bits128>(a1) * b0;
  Bits128 middle = static_cast<Bits128>(static_cast<std::uint64_t>(p01)) + static_cast<std::uint64_t>(p10);
  return static_cast<Bits128>(a1) * b1 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
}

}  // namespace bits128
